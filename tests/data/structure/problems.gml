<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection gml:id="FC" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <!-- well-formed parcel, one link outside the file, one local link without a GUID -->
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.1.EGiB_11111111-0000-4000-8000-000000000001_2026-01-05T10-00-00">
      <egb:idDzialki>146501_1.0003.AR_2.15/2</egb:idDzialki>
      <egb:geometria><gml:Polygon srsName="urn:ogc:def:crs:EPSG::2178"><gml:exterior><gml:LinearRing>
        <gml:posList>0 0 10 0 10 10 0 0</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>
      <egb:poleEwidencyjne>0.0050</egb:poleEwidencyjne>
      <egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.1.EGiB:99999999-0000-4000-8000-000000000009"/>
      <egb:lokalizacjaDzialki xlink:href="#FC"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <!-- five-digit area, no registered area, a point without reference system; its link is to a GUID
       that the file holds in lower case in a lokalnyId only -->
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna>
      <egb:idDzialki>12345_2.0007.15</egb:idDzialki>
      <egb:geometria><gml:Point><gml:pos>1 2</gml:pos></gml:Point></egb:geometria>
      <egb:adresDzialki xlink:href="PL.PZGiK.1.EGiB_CCCCCCCC-0000-4000-8000-00000000000C_2026-01-05T10-00-00"/>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <!-- upper-case element name, the first idDzialki empty, the second padded; an area of blanks; no points -->
  <gml:featureMember>
    <egb:EGB_DZIALKAEWIDENCYJNA>
      <egb:idDzialki></egb:idDzialki>
      <egb:idDzialki>  146501_1.0003.16  </egb:idDzialki>
      <egb:poleEwidencyjne>   </egb:poleEwidencyjne>
    </egb:EGB_DZIALKAEWIDENCYJNA>
  </gml:featureMember>
  <!-- no idDzialki at all; a multi-surface with a reference system holding a polygon without one -->
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna>
      <egb:poleEwidencyjne>0.1</egb:poleEwidencyjne>
      <egb:geometria><gml:MultiSurface srsName="urn:ogc:def:crs:EPSG::2178"><gml:surfaceMember><gml:Polygon><gml:exterior>
        <gml:LinearRing><gml:posList>0 0 1 0 1 1 0 0</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></gml:surfaceMember></gml:MultiSurface></egb:geometria>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_AdresNieruchomosci>
      <egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>cccccccc-0000-4000-8000-00000000000c</egb:lokalnyId></egb:EGB_IdentyfikatorIIP></egb:idIIP>
    </egb:EGB_AdresNieruchomosci>
  </gml:featureMember>
</gml:FeatureCollection>
