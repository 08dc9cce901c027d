<?xml version="1.0" encoding="UTF-8"?>
<!--Eksport przykładowy, w którego nazwiskach, imionach, nazwach i adresach stoją litery innych pism niż
łacińskie, po kilka w jednym tekście: cyrylica, greka, hebrajskie, arabskie, ormiańskie, gruzińskie,
chińskie, koreańskie, tajskie, dewanagari i runy (dane fikcyjne).
Kod licencji: TV-2026-001-->
<gml:FeatureCollection gml:id="FC-1" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:egb="ewidencjaGruntowIBudynkow:1.0" xsi:schemaLocation="ewidencjaGruntowIBudynkow:1.0 EGIB_1.11.XSD">
  <gml:featureMember>
    <egb:EGB_JednostkaEwidencyjna gml:id="JE-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000001</egb:lokalnyId><egb:przestrzenNazw>PL.PZGiK.9999.EGiB</egb:przestrzenNazw></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiEwid>146501_1</egb:idJednostkiEwid>
      <egb:nazwaWlasna>Zielonka-Miasto</egb:nazwaWlasna>
    </egb:EGB_JednostkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_ObrebEwidencyjny gml:id="OB-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idObrebu>146501_1.0003</egb:idObrebu>
      <egb:nazwaWlasna>Łąkowa Wola</egb:nazwaWlasna>
    </egb:EGB_ObrebEwidencyjny>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Ковальский</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>Γιάννης</egb:pierwszeImie>
      <egb:imieOjca>שמעון</egb:imieOjca>
      <egb:imieMatki>مريم</egb:imieMatki>
      <egb:adresOsobyFizycznej xlink:href="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000001_2026-01-05T10-00-00"/>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Պետրոսյան</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>ნინო</egb:pierwszeImie>
      <egb:drugieImie>Zofia</egb:drugieImie>
      <egb:adresOsobyFizycznej xlink:href="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000001_2026-01-05T10-00-00"/>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Malzenstwo gml:id="MA-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:osobaFizyczna2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000001"/>
      <egb:osobaFizyczna3 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000002"/>
    </egb:EGB_Malzenstwo>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Instytucja gml:id="IN-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000004</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:nazwaPelna>Fundacja 和平 – 평화 – สันติภาพ – शांति</egb:nazwaPelna>
      <egb:nazwaSkrocona>GZ</egb:nazwaSkrocona>
      <egb:adresInstytucji xlink:href="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000002_2026-01-05T10-00-00"/>
    </egb:EGB_Instytucja>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresPodmiotu gml:id="AP-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>c0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:kraj>中国</egb:kraj>
      <egb:miejscowosc>Київ</egb:miejscowosc>
      <egb:kodPocztowy>05-220</egb:kodPocztowy>
      <egb:ulica>ul. Σταδίου</egb:ulica>
      <egb:numerPorzadkowy>12</egb:numerPorzadkowy>
      <egb:numerLokalu>3</egb:numerLokalu>
    </egb:EGB_AdresPodmiotu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresPodmiotu gml:id="AP-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>c0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:miejscowosc>Zielonka</egb:miejscowosc>
      <egb:kodPocztowy>05-220</egb:kodPocztowy>
      <egb:ulica>서울로 ถนนสีลม</egb:ulica>
      <egb:numerPorzadkowy>1</egb:numerPorzadkowy>
    </egb:EGB_AdresPodmiotu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="JRG-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0003.G12</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="JRG-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0003.G40</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>4.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>1</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000003"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>1</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000002"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000004"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWladaniu gml:id="UWL-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajWladania>8</egb:rodzajWladania>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>2</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWladania xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000002"/>
      <egb:podmiotUdzialuWladania xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWladaniu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresNieruchomosci gml:id="AN-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>f0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:nazwaMiejscowosci>Zielonka</egb:nazwaMiejscowosci>
      <egb:nazwaUlicy>ul. ᚱᚢᚾᚨ</egb:nazwaUlicy>
      <egb:numerPorzadkowy>7</egb:numerPorzadkowy>
    </egb:EGB_AdresNieruchomosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.AR_2.152/7</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-1" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800000.00 7500000.00 5800000.00 7500040.00 5800030.00 7500040.00 5800030.00 7500000.00 5800000.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.1200</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.0800</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>B</egb:OFU><egb:OZU>B</egb:OZU><egb:powierzchnia uom="ha">0.0400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:numerKW>WA1W/00012345/6</egb:numerKW>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:adresDzialki xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:f0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.AR_2.153</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-2" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800030.00 7500000.00 5800030.00 7500040.00 5800055.00 7500040.00 5800055.00 7500000.00 5800030.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.1000</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>Ł</egb:OFU><egb:OZK>IV</egb:OZK><egb:powierzchnia uom="ha">0.1000</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:numerKW>WA1W/00012345/6</egb:numerKW>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-3">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.201</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-3" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800100.00 7500000.00 5800100.00 7500200.00 5800112.00 7500200.00 5800112.00 7500000.00 5800100.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.2400</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>dr</egb:OFU><egb:powierzchnia uom="ha">0.2400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:dokumentWlasnosci>Decyzja GN.6831.12.2019 (نسخة, עותק)</egb:dokumentWlasnosci>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000002"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Budynek gml:id="BU-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>20000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:geometria>
        <gml:Polygon gml:id="G-4" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800005.00 7500005.00 5800005.00 7500020.00 5800015.00 7500020.00 5800015.00 7500005.00 5800005.00 7500005.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
    </egb:EGB_Budynek>
  </gml:featureMember>
</gml:FeatureCollection>
