<?xml version="1.0"?>
<r>
  <a>
    <b>tekst</b>
  <c/>
</r>
