<?xml version="1.0"?>
<r xmlns="urn:terravid:test" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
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
<prosty a="1">x</prosty>
<prosty><a>x</a></prosty>
<zerowy xsi:nil="true">x</zerowy>
<niezerowy xsi:nil="true"/>
<typowany xsi:type="Brak">x</typowany>
<dowolny><obcy/></dowolny>
<atrstaly a="B"/>
<klucze><k id="1"/><k id="1"/><ref do="2"/></klucze>
<nieznany/>
</r>
