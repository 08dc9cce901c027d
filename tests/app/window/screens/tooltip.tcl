# A hint open under the "Źródło danych" entry, with a few header fields filled.
tv::test::show
.form.e_organ insert end "Starosta Wierzbiński"
.form.e_adres insert end "ul. Długa 1|00-001 Zielonka"
.form.e_woj insert end "mazowieckie"
event generate .form.e_zrodlo <Enter>
tv::test::wait 1900
tv::test::screenshot $::env(TV_SCREEN)
tv::test::finish
