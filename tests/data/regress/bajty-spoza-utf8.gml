<?xml version="1.0" encoding="UTF-8"?>
<!--Eksport EGiB z bajtami, kt√≥re nie sƒÖ UTF-8 (dane fikcyjne): bajty FF FE C3 28 w numerze KW,
w atrybucie uom, w numerze dzia≈Çki i w nazwie pola. Kod licencji: TV-2026-003-->
<gml:FeatureCollection gml:id="FC-1" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_ObrebEwidencyjny gml:id="OB-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a0000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idObrebu>146501_1.0003</egb:idObrebu>
      <egb:nazwaWlasna>≈ÅƒÖkowa Wola</egb:nazwaWlasna>
    </egb:EGB_ObrebEwidencyjny>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_OsobaFizyczna gml:id="OS-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>b0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:pierwszyCzlonNazwiska>Kowalski</egb:pierwszyCzlonNazwiska>
      <egb:pierwszeImie>Jan</egb:pierwszeImie>
    </egb:EGB_OsobaFizyczna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="JRG-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>d0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idJednostkiRejestrowej>146501_1.0003.G12</egb:idJednostkiRejestrowej>
      <egb:grupaRejestrowa>7.1</egb:grupaRejestrowa>
    </egb:EGB_JednostkaRejestrowaGruntow>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_UdzialWeWlasnosci gml:id="UW-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>e0000000-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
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
      <egb:idDzialki>146501_1.0003.152</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-1" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800000.00 7500000.00 5800000.00 7500040.00 5800030.00 7500040.00 5800030.00 7500000.00 5800000.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="haˇ˛√(">0.1200</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.1200</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
      <egb:numerKW>WA1W/ˇ˛√(0001/6</egb:numerKW>
      <egb:uwagiˇ˛√>Tre≈õƒá spoza wykazu</egb:uwagiˇ˛√>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.9999.EGiB:d0000000-0000-4000-8000-000000000001"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-2">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>10000000-0000-4000-8000-000000000002</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.20ˇ˛√(1</egb:idDzialki>
      <egb:geometria>
        <gml:Polygon gml:id="G-2" srsName="urn:ogc:def:crs:EPSG::2178">
          <gml:exterior><gml:LinearRing><gml:posList srsDimension="2">5800030.00 7500000.00 5800030.00 7500040.00 5800055.00 7500040.00 5800055.00 7500000.00 5800030.00 7500000.00</gml:posList></gml:LinearRing></gml:exterior>
        </gml:Polygon>
      </egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.1000</egb:poleEwidencyjne>
      <egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>≈Å</egb:OFU><egb:OZK>IV</egb:OZK><egb:powierzchnia uom="ha">0.1000</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
</gml:FeatureCollection>
