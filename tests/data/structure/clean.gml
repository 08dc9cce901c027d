<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection gml:id="FC" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_JednostkaRejestrowaGruntow gml:id="PL.PZGiK.1.EGiB_aaaaaaaa-0000-4000-8000-000000000001_2026-01-05T10-00-00"/>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="DZ-1">
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>dddddddd-0000-4000-8000-000000000001</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
      <egb:idDzialki>146501_1.0003.15/2</egb:idDzialki>
      <egb:geometria><gml:Polygon gml:id="G-1" srsName="urn:ogc:def:crs:EPSG::2178"><gml:exterior><gml:LinearRing>
        <gml:posList>0 0 10 0 10 10 0 0</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
      <egb:poleEwidencyjne uom="ha">0.0050</egb:poleEwidencyjne>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.1.EGiB:AAAAAAAA-0000-4000-8000-000000000001"/>
      <egb:lokalizacjaDzialki xlink:href="#FC"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
</gml:FeatureCollection>
