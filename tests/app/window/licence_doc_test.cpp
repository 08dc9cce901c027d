// The data-licence document in the running window: the fields it fills, the box it shows, and the
// empty record of a file that is no document.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <zip.h>

#include "tests/app/window/file_dialogs.hpp"
#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;

// Packs one string as the archive's sole entry, content.xml. The ASSERT macros return from this
// helper alone, so after a failure here the calling test is marked failed but still runs on.
void write_odt(const fs::path& path, const std::string& content) {
  int err = 0;
  // ZIP_TRUNCATE drops whatever an archive already at the path held, so no earlier entry can
  // survive next to the new one.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  // The last argument, 0, leaves the buffer with the caller: libzip neither frees nor copies it,
  // so `content` has to outlive zip_close.
  zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
  ASSERT_GE(zip_file_add(za, "content.xml", src, ZIP_FL_ENC_UTF_8), 0);
  // libzip writes the archive only on closing; until then the path holds no document to open.
  ASSERT_EQ(zip_close(za), 0);
}

// Opens the same licence twice and then a file that is no archive, comparing the form before and
// after the repeats.
TEST(LicenceWindow, FillsOnlyEmptyFieldsAndReportsWhatItFound) {
  WindowSandbox box;
  const fs::path odt = box.dir() / "licencja.odt";
  write_odt(odt,
            "<office:document-content><office:text><text:p>Licencja nr GK.6642.7.2025 z dnia 05.03.2025</text:p>"
            "<text:p>Nazwa organu wydającego licencję: Powiat Wierzbiński, ul. Długa 1, 05-100 Wierzbno NIP: "
            "1234567890</text:p></office:text></office:document-content>");
  const fs::path other = box.dir() / "obraz.odt";
  // Six bytes with an .odt name but no zip structure, so there is no content.xml to read.
  std::ofstream(other) << "GIF89a";
  box.write_config(R"({"adres": " "})");

  // Both answers are scheduled before the press, because a modal dialog keeps the script inside
  // the press until it is closed.
  WindowRun run = box.run(file_dialogs() + R"TCL(
    proc form {} {
      set out {}
      foreach key {organ adres woj powiat zrodlo licencja} { lappend out $::tv::form($key) }
      return $out
    }
    proc open_odt {path key} {
      after 20 [list answer_file $path]
      after 40 [list answer_box $key ok]
      tv::test::press .filebar.open_odt
    }
    tv::test::show
    open_odt {)TCL" + odt.string() +
                          R"TCL(} "first"
    tv::test::put "form" [form]
    open_odt {)TCL" + odt.string() +
                          R"TCL(} "second"
    open_odt {)TCL" + other.string() +
                          R"TCL(} "other"
    tv::test::put "form after" [form]
    tv::test::finish
  )TCL");
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  const std::string organ_line = "Powiat Wierzbiński, ul. Długa 1, 05-100 Wierzbno NIP: 1234567890";
  // The document's 05.03.2025 is shown as 05-03-2025.
  EXPECT_EQ(run.get("first"),
            "Licencja wczytana|Nr licencji: GK.6642.7.2025\nData licencji: 05-03-2025\nOrgan licencji: " + organ_line +
                "\n\nUzupełniono z licencji: licencja, organ, powiat, data licencji\n(Organ wypisu ustawiono na: "
                "Starosta Wierzbiński, — popraw, jeśli to miasto na prawach powiatu, np. Prezydent Miasta)");
  // The address held a blank and keeps it.
  EXPECT_EQ(run.get("form"), "{Starosta Wierzbiński,} { } {} wierzbiński, {} GK.6642.7.2025");
  // The first load filled the form, so only the date is reported as filled in this time.
  EXPECT_EQ(run.get("second"),
            "Licencja wczytana|Nr licencji: GK.6642.7.2025\nData licencji: 05-03-2025\nOrgan "
            "licencji: " +
                organ_line + "\n\nUzupełniono z licencji: data licencji");
  // An unreadable document still gets the ordinary box, with a dash for the number and no lines
  // for date or authority.
  EXPECT_EQ(run.get("other"), "Licencja wczytana|Nr licencji: —");
  EXPECT_EQ(run.get("form after"), run.get("form"));
}

}  // namespace
}  // namespace terravid::test
