<?xml version="1.0"?>
<!DOCTYPE r SYSTEM "brak.dtd">
<r><egb_a>&nieznana;</egb_a><EGB_A/></r>
