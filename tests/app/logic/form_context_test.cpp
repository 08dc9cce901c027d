// The render context that the window builds from its header form.
#include "app/logic/form_context.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace terravid::app {
namespace {

TEST(FormContext, FillsTheTwelveKeysFromTheForm) {
  // The values are matched to fields by position, so a change in the order of HeaderForm's fields
  // has to be repeated here.
  HeaderForm form{"Starosta X", "ul. A 1|00-001 B", "mazowieckie", "x-ki", "Starostę X", "L-1", "Jan", "geodeta", true};
  RenderContext ctx = form_context(form, "05-03-2025");
  // The authority's name comes first, then the address cut at each "|".
  EXPECT_EQ(ctx.organ_lines, (std::vector<std::string>{"Starosta X", "ul. A 1", "00-001 B"}));
  EXPECT_EQ(ctx.woj, "mazowieckie");
  EXPECT_EQ(ctx.powiat, "x-ki");
  EXPECT_EQ(ctx.znak, "");
  EXPECT_EQ(ctx.data, "05-03-2025");
  EXPECT_EQ(ctx.sporzadzil, "Jan");
  EXPECT_EQ(ctx.stanowisko, "geodeta");
  EXPECT_TRUE(ctx.eidas);
  EXPECT_EQ(ctx.licencja, "L-1");
  EXPECT_EQ(ctx.licencja_data, "05-03-2025");
  EXPECT_EQ(ctx.zrodlo, "Starostę X");
  EXPECT_EQ(ctx.tytul, "");
  // No footer text of its own (the pages carry the default footer) and the standard title.
  EXPECT_FALSE(ctx.stopka.has_value());
  EXPECT_EQ(ctx.title_text(), "WYKAZ Z REJESTRU GRUNTÓW");

  form.eidas = false;
  EXPECT_FALSE(form_context(form, "").eidas);
  // Before any data-licence document both dates are empty.
  EXPECT_EQ(form_context(form, "").data, "");
  EXPECT_EQ(form_context(form, "").licencja_data, "");
}

TEST(FormContext, AuthorityLinesKeepTheNonBlankAddressPiecesUntrimmed) {
  struct Case {
    std::string organ;
    std::string adres;
    std::vector<std::string> want;
  };
  // Both "|" and a line break end a piece. "a | b||  |c" is cut into "a ", " b", "", "  " and "c";
  // the empty and the blank piece are dropped, the others keep their spaces. A carriage return is
  // not a separator and stays at the end of its piece. The authority's name is kept even when
  // empty, so the list has at least one line.
  const Case cases[] = {
      {"Starosta", "", {"Starosta"}},
      {"", "", {""}},
      {"S", "a | b||  |c", {"S", "a ", " b", "c"}},
      {"S", "ul. A 1\r\n00-001 B", {"S", "ul. A 1\r", "00-001 B"}},
      {"  S  ", " \t ", {"  S  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adres);
    HeaderForm form;
    form.organ = c.organ;
    form.adres = c.adres;
    EXPECT_EQ(form_context(form, "").organ_lines, c.want);
  }
}

TEST(FormContext, TextsPassUnchanged) {
  HeaderForm form;
  // A text of blanks alone is not treated as empty.
  form.woj = "  ";
  form.licencja = " L ";
  form.zrodlo = "\t";
  RenderContext ctx = form_context(form, "");
  EXPECT_EQ(ctx.woj, "  ");
  EXPECT_EQ(ctx.licencja, " L ");
  EXPECT_EQ(ctx.zrodlo, "\t");
}

}  // namespace
}  // namespace terravid::app
