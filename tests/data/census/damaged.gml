<?xml version="1.0" encoding="UTF-8"?>
<!-- before the root: not in the tree -->
<?before root?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:egb="ewidencjaGruntowIBudynkow:1.0">
  <gml:featureMember>
    <egb:EGB_DzialkaEwidencyjna gml:id="D1">
      <egb:idDzialki>146501_1.0001.1</egb:idDzialki>
      <!-- a comment inside -->
      <?pi inside?>
      <egb:poleEwidencyjne uom="ha">0.1</egb:poleEwidencyjne>
      <egb:klasouzytek><EGB_Klasouzytek><egb:OFU>R</egb:OFU></EGB_Klasouzytek></egb:klasouzytek>
    </egb:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <zzz:EGB_DzialkaEwidencyjna>
      <egb:idDzialki>146501_1.0001.2</egb:idDzialkiX>
      <egb:EGB_KLASOUZYTEK><egb:OFU>Ł&amp;<![CDATA[x]]></egb:OFU></egb:EGB_KLASOUZYTEK>
      <a:b:EGB_Dziwna/>
    </zzz:EGB_DzialkaEwidencyjna>
  </gml:featureMember>
  <gml:featureMember>
    <egb:EGB_Budynek>
      <egb:idBudynku>146501_1.0001.1_BUD</egb:idBudynku>
      <egb:geometria><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 1 1</gml:posList>
