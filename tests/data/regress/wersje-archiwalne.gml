<?xml version="1.0" encoding="UTF-8"?>
<!--Eksport EGiB z historią (dane fikcyjne): obok wersji bieżących archiwalne wersje obiektów, z datą
koniecWersjaObiekt, przed wersją bieżącą i po niej. Kod licencji: TV-2026-002-->
<gml:FeatureCollection gml:id="FC-1" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_ObrebEwidencyjny gml:id="PL.PZGiK.9999.EGiB_a0000000-0000-4000-8000-000000000002_2024-03-01T10-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idObrebu>146501_1.0003</egb:idObrebu>
      <egb:nazwaWlasna>Łąkowa Wola</egb:nazwaWlasna>
    </egb:EGB_ObrebEwidencyjny>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_ObrebEwidencyjny gml:id="PL.PZGiK.9999.EGiB_a0000000-0000-4000-8000-000000000002_2010-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2024-03-01T10:00:00</egb:koniecWersjaObiekt>
      <egb:idObrebu>146501_1.0003</egb:idObrebu>
      <egb:nazwaWlasna>Stara Wola</egb:nazwaWlasna>
    </egb:EGB_ObrebEwidencyjny>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="PL.PZGiK.9999.EGiB_b0000000-0000-4000-8000-000000000001_2022-06-01T08-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>Jan</egb:pierwszeImie>
      <egb:adresOsobyFizycznej xlink:href="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000001_2018-05-01T09-00-00"/>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="PL.PZGiK.9999.EGiB_b0000000-0000-4000-8000-000000000001_2015-02-01T08-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2022-06-01T08:00:00</egb:koniecWersjaObiekt>
      <egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>Janusz</egb:pierwszeImie>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresPodmiotu gml:id="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000001_2010-05-01T09-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>c0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2018-05-01T09:00:00</egb:koniecWersjaObiekt>
      <egb:miejscowosc>Zielonka</egb:miejscowosc>
      <egb:ulica>ul. Stara</egb:ulica>
      <egb:numerPorzadkowy>1</egb:numerPorzadkowy>
    </egb:EGB_AdresPodmiotu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresPodmiotu gml:id="PL.PZGiK.9999.EGiB_c0000000-0000-4000-8000-000000000001_2018-05-01T09-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>c0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:miejscowosc>Zielonka</egb:miejscowosc>
      <egb:kodPocztowy>05-220</egb:kodPocztowy>
      <egb:ulica>ul. Lipowa</egb:ulica>
      <egb:numerPorzadkowy>12</egb:numerPorzadkowy>
    </egb:EGB_AdresPodmiotu>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000001_2012-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2019-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:idJednostkiRejestrowej>146501_1.0003.G5</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000001_2023-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0003.G12</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000001_2019-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2023-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:idJednostkiRejestrowej>146501_1.0003.G7</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000002_2012-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2020-06-30T12:00:00</egb:koniecWersjaObiekt>
      <egb:idJednostkiRejestrowej>146501_1.0003.G40</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>4.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="PL.PZGiK.9999.EGiB_e0000000-0000-4000-8000-000000000001_2012-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2019-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>2</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="PL.PZGiK.9999.EGiB_e0000000-0000-4000-8000-000000000001_2023-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>1</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="PL.PZGiK.9999.EGiB_b0000000-0000-4000-8000-000000000001_2015-02-01T08-00-00"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="PL.PZGiK.9999.EGiB_e0000000-0000-4000-8000-000000000001_2019-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2023-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000099"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresNieruchomosci gml:id="PL.PZGiK.9999.EGiB_f0000000-0000-4000-8000-000000000001_2020-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>f0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:nazwaMiejscowosci>Zielonka</egb:nazwaMiejscowosci>
      <egb:nazwaUlicy>ul. Polna</egb:nazwaUlicy>
      <egb:numerPorzadkowy>7</egb:numerPorzadkowy>
    </egb:EGB_AdresNieruchomosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresNieruchomosci gml:id="PL.PZGiK.9999.EGiB_f0000000-0000-4000-8000-000000000001_2005-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>f0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2020-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:nazwaMiejscowosci>Zielonka</egb:nazwaMiejscowosci>
      <egb:nazwaUlicy>ul. Polna</egb:nazwaUlicy>
      <egb:numerPorzadkowy>5</egb:numerPorzadkowy>
    </egb:EGB_AdresNieruchomosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000001_2012-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2019-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:idDzialki>146501_1.0003.152/7</egb:idDzialki>
      <egb:poleEwidencyjne uom="ha">0.1500</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.1500</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000001_2023-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.152/7</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-1" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800000.00 7500000.00 5800000.00 7500040.00 5800030.00 7500040.00 5800030.00 7500000.00 5800000.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.1200</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.0800</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>Br</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.0400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:numerKW>WA1W/00012345/6</egb:numerKW>
      <egb:JRG2 xlink:href="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000001_2019-01-01T00-00-00"/>
      <egb:adresDzialki xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:f0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000001_2019-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2023-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:idDzialki>146501_1.0003.152/7</egb:idDzialki>
      <egb:poleEwidencyjne uom="ha">0.1100</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.1100</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000002_2023-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt> </egb:koniecWersjaObiekt>
      <egb:idDzialki>146501_1.0003.153</egb:idDzialki>
      <egb:poleEwidencyjne uom="ha">0.1000</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>Ł</egb:OFU><egb:OZK>IV</egb:OZK><egb:powierzchnia uom="ha">0.1000</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:numerKW>WA1W/00012345/6</egb:numerKW>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000003_2012-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.201</egb:idDzialki>
      <egb:poleEwidencyjne uom="ha">0.2400</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>dr</egb:OFU><egb:powierzchnia uom="ha">0.2400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:dokumentWlasnosci>Decyzja GN.6831.12.2019</egb:dokumentWlasnosci>
      <egb:JRG2 xlink:href="PL.PZGiK.9999.EGiB_d0000000-0000-4000-8000-000000000002_2012-01-01T00-00-00"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.9999.EGiB_10000000-0000-4000-8000-000000000003_2999-12-31T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2999-12-31T00:00:00</egb:koniecWersjaObiekt>
      <egb:idDzialki>146501_1.0003.201</egb:idDzialki>
      <egb:poleEwidencyjne uom="ha">0.2500</egb:poleEwidencyjne>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Budynek gml:id="PL.PZGiK.9999.EGiB_20000000-0000-4000-8000-000000000001_2010-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>20000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:koniecWersjaObiekt>2021-01-01T00:00:00</egb:koniecWersjaObiekt>
      <egb:geometria><gml:Polygon gml:id="G-2"><gml:exterior><gml:LinearRing><gml:posList>5800005.00 7500005.00 5800005.00 7500010.00 5800010.00 7500010.00 5800005.00 7500005.00</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
    </egb:EGB_Budynek>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Budynek gml:id="PL.PZGiK.9999.EGiB_20000000-0000-4000-8000-000000000001_2021-01-01T00-00-00">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>20000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:geometria><gml:Polygon gml:id="G-3"><gml:exterior><gml:LinearRing><gml:posList>5800005.00 7500005.00 5800005.00 7500020.00 5800015.00 7500020.00 5800015.00 7500005.00 5800005.00 7500005.00</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
    </egb:EGB_Budynek>
  </gml:featureMember>
</gml:FeatureCollection>
