<?xml version="1.0" encoding="UTF-8"?>
<!--Kody władania i prawa własności: przypadki raportu kodów (dane fikcyjne).-->
<gml:FeatureCollection gml:id="FC" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="EGB_OsobaFizyczna_0">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszeImie>Jan</egb:pierwszeImie><egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska><egb:drugieImie>Maria</egb:drugieImie><egb:imieOjca>Piotr</egb:imieOjca>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="EGB_OsobaFizyczna_1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Nowak</egb:pierwszyCzlonNazwiska>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="EGB_OsobaFizyczna_2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>AAAAAAAA-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:plec>1</egb:plec>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Instytucja gml:id="EGB_Instytucja_3">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000004</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:nazwa>Gmina</egb:nazwa><egb:nazwaPelna>Gmina Zielonka</egb:nazwaPelna>
    </egb:EGB_Instytucja>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Malzenstwo gml:id="EGB_Malzenstwo_4">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000005</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:osobaFizyczna2 xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000001"/><egb:osobaFizyczna3 xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000002"/>
    </egb:EGB_Malzenstwo>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_PodmiotGrupowy gml:id="EGB_PodmiotGrupowy_5">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000006</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:nazwaPelna>Wspólnota gruntowa</egb:nazwaPelna><egb:osobaFizyczna4 xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000001"/>
    </egb:EGB_PodmiotGrupowy>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Malzenstwo gml:id="EGB_Malzenstwo_6">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000007</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:osobaFizyczna2 xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000003"/>
    </egb:EGB_Malzenstwo>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="EGB_OsobaFizyczna_7">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>aaaaaaaa-0000-4000-8000-000000000007</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszeImie>Ewa</egb:pierwszeImie><egb:pierwszyCzlonNazwiska>Zając</egb:pierwszyCzlonNazwiska>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>1</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:AAAAAAAA-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="EGB_UdzialWeWlasnosci_8">
      
      <egb:rodzajPrawa>1</egb:rodzajPrawa><egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000005"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>1</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000002"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>8</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000006"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>10</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu><egb:EGB_Podmiot gml:id="P1"><egb:instytucja1 xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000004"/></egb:EGB_Podmiot></egb:podmiotUdzialuWeWladaniu>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000003"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>A1</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000099"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>07</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000005"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>0</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000007"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>12345</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>5</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000099"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania>5</egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="EGB_UdzialWeWladaniu_8">
      
      <egb:rodzajWladania> Ł1 </egb:rodzajWladania><egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu><egb:podmiotUdzialuWeWladaniu xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000003"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="EGB_UdzialWeWlasnosci_8">
      
      <egb:rodzajPrawa>1</egb:rodzajPrawa><egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000002"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="EGB_UdzialWeWlasnosci_8">
      
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="EGB_UdzialWeWlasnosci_8">
      
      <egb:rodzajPrawa>2</egb:rodzajPrawa><egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000099"/><egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.1412.EGiB:aaaaaaaa-0000-4000-8000-000000000002"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
</gml:FeatureCollection>
