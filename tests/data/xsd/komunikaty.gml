<?xml version="1.0"?>
<r xmlns="urn:terravid:test">
<kolejnosc><b>x</b></kolejnosc>
<kolejnosc><a>x</a></kolejnosc>
<kolejnosc><a>x</a><b>x</b><e/></kolejnosc>
<kolejnosc>tekst<a>x</a><b>x</b></kolejnosc>
<atrybuty/>
<atrybuty wymagany="x" obcy="y"/>
<atrybuty wymagany="x" liczba="jeden"/>
<liczba>jeden</liczba>
<data>wczoraj</data>
<lista>1 dwa</lista>
<wzorzec>12a</wzorzec>
<wybor>moze</wybor>
<dlugosc>abc</dlugosc>
<najkrotszy>a</najkrotszy>
<najdluzszy>abc</najdluzszy>
<od>0</od>
<do>10</do>
<ponad>1</ponad>
<ponizej>9</ponizej>
<cyfry>1234</cyfry>
<ulamek>1.25</ulamek>
<pusty>x</pusty>
<pusty><a>x</a></pusty>
<staly>B</staly>
<nieznany/>
</r>
