<?xml version="1.0" encoding="UTF-8"?>
<!-- Współrzędna NaN w obrysie działki: przechodziła niezauważona, teraz zatrzymuje odczyt jak każda nieczytelna. -->
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="JRG-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0003.G12</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>Jan</egb:pierwszeImie>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW-1">
      <egb:rodzajPrawa>1</egb:rodzajPrawa>
      <egb:licznikUlamkaOkreslajacegoWartoscUdzialu>1</egb:licznikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>1</egb:mianownikUlamkaOkreslajacegoWartoscUdzialu>
      <egb:przedmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
      <egb:podmiotUdzialuWlasnosci xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:b0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_UdzialWeWlasnosci>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.152/7</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-1" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800000 7500000 5800000 NaN 5800030 7500040 5800030 7500000 5800000 7500000</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.1200</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.1200</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
</gml:FeatureCollection>
