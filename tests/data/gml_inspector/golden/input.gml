<?xml version="1.0" encoding="UTF-8"?>
<!--Eksporter: EWOPIS 7.2 -
Czas eksportu: 2025-03-01 12:00
Dane: dane fikcyjne do testów
Kod licencji: GK.6642.1.2025-->
<gml:FeatureCollection gml:id="FC" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:boundedBy><gml:Envelope srsName="urn:ogc:def:crs:EPSG::2180"><gml:lowerCorner>0 0</gml:lowerCorner></gml:Envelope></gml:boundedBy>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszeImie>Imię</egb:pierwszeImie>
      <egb:pierwszyCzlonNazwiska>Nazwisko1</egb:pierwszyCzlonNazwiska>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszeImie>Imię</egb:pierwszeImie>
      <egb:pierwszyCzlonNazwiska>Nazwisko2</egb:pierwszyCzlonNazwiska>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS3">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000003</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszeImie> Imię </egb:pierwszeImie>
      <egb:pierwszyCzlonNazwiska>Nazwisko3</egb:pierwszyCzlonNazwiska>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="JRG1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>c0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0001.G7</egb:idJednostkiRejestrowej>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:przedmiotUdzialuWlasnosci><egb:EGB_JednostkaRejestrowa><egb:JRG xlink:href="urn:x:c0000000-0000-4000-8000-000000000001"/></egb:EGB_JednostkaRejestrowa></egb:przedmiotUdzialuWlasnosci>
      <egb:podmiotUdzialuWlasnosci><egb:EGB_Podmiot><egb:osobaFizyczna xlink:href="urn:x:b0000000-0000-4000-8000-000000000001"/></egb:EGB_Podmiot></egb:podmiotUdzialuWlasnosci>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:przedmiotUdzialuWlasnosci><egb:EGB_JednostkaRejestrowa><egb:JRG xlink:href="urn:x:c0000000-0000-4000-8000-000000000001"/></egb:EGB_JednostkaRejestrowa></egb:przedmiotUdzialuWlasnosci>
      <egb:podmiotUdzialuWlasnosci><egb:EGB_Podmiot><egb:osobaFizyczna xlink:href="urn:x:b0000000-0000-4000-8000-000000000002"/><egb:osobaFizyczna xlink:href="urn:x:e0000000-0000-4000-8000-00000000dead"/></egb:EGB_Podmiot></egb:podmiotUdzialuWlasnosci>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0001.AR_1.12/3</egb:idDzialki>
      <egb:geometria><gml:Polygon gml:id="P1"><gml:exterior><gml:LinearRing>
        <gml:pos>5800000 7500000</gml:pos><gml:pos>5800000 7500040</gml:pos><gml:pos>5802500 7500040</gml:pos><gml:pos>5800000 7500000</gml:pos>
      </gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
      <egb:poleEwidencyjne uom="ha">0,5000</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.3000</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>Ł</egb:OFU><egb:OZK>IV</egb:OZK><egb:powierzchnia uom="ha">0.1000</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:JRG2 xlink:href="urn:x:c0000000-0000-4000-8000-000000000001"/>
      <egb:dokumentWlasnosci>Akt notarialny Rep. A 12|2020</egb:dokumentWlasnosci>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0001.AR_1.14</egb:idDzialki>
      <egb:geometria><gml:Polygon gml:id="P2"><gml:exterior><gml:LinearRing>
        <gml:posList>5800100 7500000 5800100 7500040 5800130 7500040 5800100 7500000</gml:posList>
      </gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.0600</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>B</egb:OFU><egb:powierzchnia uom="ha">0.0600</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:JRG2 xlink:href="urn:x:c0000000-0000-4000-8000-000000000001"/>
      <egb:numerKW>WA1W/00012345/6</egb:numerKW>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
</gml:FeatureCollection>
