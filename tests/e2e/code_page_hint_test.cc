// Which code page check names for a file in each language and page the door
// reads, on files iconv makes here from text nobody tuned the guess on:
// Debian's fortune files (tools/deps test installs them) and, for languages
// Debian has none in, a few paragraphs written for this test. Following the
// hint (or, with none, reading as CP437) must give back the text's letters.
// Then what import says of such a file, and what check says of its output.
#include <gtest/gtest.h>

#include <iconv.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "jokes_tool_run.h"
#include "needed_tools.h"
#include "temp_dir.h"
#include "text_checks.h"
#include "wire/unicode_text.h"

namespace gag::test {
namespace {

// Paragraphs of our own in languages whose pages no Debian fortune package covers.
const char* const kGreek =
    "Ο προγραμματιστής γύρισε σπίτι αργά το βράδυ. Η γυναίκα του τον ρώτησε γιατί άργησε τόσο.\n"
    "«Ο υπολογιστής έλεγε ότι η δουλειά θα τελειώσει σε πέντε λεπτά», είπε εκείνος.\n"
    "«Και πόσο κράτησε;» «Τρεις ώρες, αλλά τα πέντε λεπτά ήταν ακριβή κάθε φορά που κοίταζα».\n"
    "Ένας φίλος μού είπε ότι ο καφές είναι το καλύτερο φάρμακο για τη Δευτέρα. Δεν ήξερε ότι\n"
    "η Τρίτη έρχεται αμέσως μετά. Στο χωριό μας ο παππούς λέει πως ο καιρός αλλάζει μόνο όταν\n"
    "ξεχάσεις την ομπρέλα σου στο σπίτι. Η γιαγιά απαντά ότι ο παππούς δεν είχε ποτέ ομπρέλα.\n"
    "Ο δάσκαλος ρώτησε τον μαθητή πού βρίσκεται η Αθήνα. «Στη σελίδα δεκαεπτά», απάντησε.\n";
const char* const kUkrainian =
    "Програміст повернувся додому пізно ввечері. Дружина запитала, чому він затримався.\n"
    "«Комп'ютер казав, що робота закінчиться за п'ять хвилин», — відповів він.\n"
    "«І скільки вона тривала?» «Три години, але ці п'ять хвилин щоразу були точні».\n"
    "Наш дід каже, що погода змінюється лише тоді, коли ти забуваєш парасольку вдома. Бабуся\n"
    "відповідає, що в діда ніколи не було парасольки. Вчитель запитав учня, де знаходиться Київ.\n"
    "«На сторінці сімнадцять», — відповів учень. Їжак ґречно привітався з єнотом і пішов далі.\n";
const char* const kDanish =
    "Programmøren kom sent hjem om aftenen. Hans kone spurgte, hvorfor han blev så længe væk.\n"
    "\"Computeren sagde, at arbejdet ville være færdigt om fem minutter,\" svarede han.\n"
    "\"Og hvor lang tid tog det så?\" \"Tre timer, men de fem minutter passede hver gang.\"\n"
    "Min bedstefar siger, at vejret kun skifter, når man glemmer sin paraply derhjemme.\n"
    "Læreren spurgte eleven, hvor Århus ligger. \"På side sytten,\" svarede eleven. Øen i\n"
    "søen er lille, men ænderne på øen er glade og mætte. Der var engang en mand, der købte\n"
    "en bil. Sælgeren lovede, at den kørte på vand. Manden kørte hjem, fyldte tanken med vand\n"
    "fra søen og sad så i to timer og ventede på, at bilen skulle køre. \"Hvad gør jeg nu?\"\n"
    "spurgte han sin nabo. \"Prøv med øl,\" sagde naboen, \"det hjælper på det meste.\"\n";
const char* const kFrench =
    "Le programmeur est rentré chez lui très tard le soir. Sa femme lui a demandé pourquoi il\n"
    "était resté si longtemps au bureau. « L'ordinateur disait que le travail serait terminé\n"
    "dans cinq minutes », a-t-il répondu. « Et combien de temps cela a-t-il duré ? » « Trois\n"
    "heures, mais les cinq minutes étaient exactes à chaque fois. » Mon grand-père prétend que\n"
    "le temps ne change que lorsqu'on oublie son parapluie à la maison. Ma grand-mère répond\n"
    "qu'il n'a jamais possédé de parapluie. Le maître a demandé à l'élève où se trouve la forêt.\n"
    "« À la page dix-sept », a répondu l'élève. Ça, c'est une idée géniale : un café, des\n"
    "crêpes et un gâteau à la crème pour le goûter de Noël, près de la fenêtre du château.\n";
const char* const kHungarian =
    "A programozó késő este ért haza. A felesége megkérdezte, miért maradt ilyen sokáig.\n"
    "– A számítógép azt írta, hogy a munka öt perc múlva kész lesz – felelte. – És mennyi\n"
    "ideig tartott? – Három óráig, de az öt perc minden alkalommal pontos volt. A nagyapám\n"
    "szerint az időjárás csak akkor változik meg, amikor otthon felejted az esernyődet.\n"
    "A nagymamám erre azt feleli, hogy a nagyapának soha nem volt esernyője. A tanító\n"
    "megkérdezte a tanulót, hol fekszik Győr. – A tizenhetedik oldalon – válaszolta a tanuló.\n"
    "Űrhajós szeretnék lenni, mondta a fiú, és előre örült a hosszú, csendes útnak.\n";

const std::vector<const char*> kCyrillic = {"cp866", "koi8-r", "koi8-u", "windows-1251",
                                            "iso-8859-5"};
const std::vector<const char*> kCentral = {"cp852", "windows-1250", "iso-8859-2"};
const std::vector<const char*> kWestern = {"cp850", "cp865", "windows-1252", "iso-8859-1",
                                           "iso-8859-15"};

struct Language {
  const char* name;
  const char* fortune;  // under /usr/share/games/fortunes; nullptr: `text`
  const char* text;
  std::vector<const char*> pages;
};

const Language kLanguages[] = {
    {"ru", "ru/love", nullptr, kCyrillic},
    {"bg", "bg/bgauthors", nullptr, {"cp866", "windows-1251", "iso-8859-5", "koi8-r"}},
    {"uk", nullptr, kUkrainian, {"koi8-u", "windows-1251", "iso-8859-5"}},
    {"cs", "cs/citat", nullptr, kCentral},
    {"sk", "sk/klasik-sk", nullptr, kCentral},
    {"pl", "pl/dowcipy", nullptr, kCentral},
    {"hu", nullptr, kHungarian, kCentral},
    {"de", "de/witze", nullptr, kWestern},
    {"es", "es/refranes.fortunes", nullptr, kWestern},
    {"ga", "ga/proverbs", nullptr, kWestern},
    {"fr", nullptr, kFrench, {"cp850", "windows-1252", "iso-8859-1", "iso-8859-15"}},
    {"da", nullptr, kDanish, kWestern},
    {"el", nullptr, kGreek, {"cp737", "iso-8859-7"}},
};

// The first `most` bytes of `text`, cut at a line end.
std::string head(const std::string& text, std::size_t most) {
  if (text.size() <= most) return text;
  const std::size_t end = text.rfind('\n', most);
  return text.substr(0, end == std::string::npos ? most : end + 1);
}

// `text` in `page` by iconv, character by character in step: `kept` gets each character that
// went in (those the page lacks are left out of both).
std::string encodeWhatFits(const std::string& text, const char* page, std::u32string& kept) {
  iconv_t handle = iconv_open(page, "UTF-8");
  EXPECT_NE(handle, reinterpret_cast<iconv_t>(-1)) << page;
  std::string bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Char c = readUtf8(std::string_view(text).substr(at));
    const std::size_t length = c.length == 0 ? 1 : c.length;
    std::string in = text.substr(at, length);
    char out[8];
    char* inPtr = in.data();
    char* outPtr = out;
    std::size_t inLeft = in.size(), outLeft = sizeof out;
    if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
        sizeof out - outLeft == 1) {
      bytes += out[0];
      kept += c.codePoint;
    }
    at += length;
  }
  iconv_close(handle);
  return bytes;
}

// `bytes` read in `page` by iconv, one character a byte (U+FFFD for one it leaves undefined).
std::u32string decode(const std::string& bytes, const char* page) {
  iconv_t handle = iconv_open("UTF-32LE", page);
  EXPECT_NE(handle, reinterpret_cast<iconv_t>(-1)) << page;
  std::u32string out;
  for (const char b : bytes) {
    char in[1] = {b};
    char32_t u = 0;
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(&u);
    std::size_t inLeft = 1, outLeft = sizeof u;
    if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) u = 0xfffd;
    out += u;
  }
  iconv_close(handle);
  return out;
}

// The page check's warning names ("" for none) in `report`.
std::string hintIn(const std::string& report) {
  const std::string key = "give the door (and gagspinner-jokes) --joke-charset ";
  const std::size_t at = report.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return report.substr(from, report.find_first_of(" \n", from) - from);
}

// The share of the letters beyond ASCII in `original` that `read` has in their place.
double lettersRight(const std::u32string& original, const std::u32string& read) {
  std::size_t letters = 0, right = 0;
  for (std::size_t i = 0; i < original.size() && i < read.size(); ++i) {
    if (original[i] < 0x80 || !std::iswalpha(static_cast<wint_t>(original[i]))) continue;
    ++letters;
    if (read[i] == original[i]) ++right;
  }
  return letters == 0 ? 1.0 : static_cast<double>(right) / static_cast<double>(letters);
}

class CodePageHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    locale_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, locale_.c_str()); }

  std::string textOf(const Language& language) {
    if (language.fortune == nullptr) return language.text;
    return head(slurp(kFortunes / language.fortune), 40000);
  }

  TempDir dir_;
  std::string locale_;
};

// Each language in each page it is written in: the page check names (or CP437, when it names
// none) gives back at least 95 % of the letters.
TEST_F(CodePageHintTest, TheHintGivesBackTheLetters) {
  for (const Language& language : kLanguages) {
    if (language.fortune != nullptr) {
      GAG_NEED_TOOL(fs::is_regular_file(kFortunes / language.fortune),
                    kFortunes / language.fortune
                        << " (Debian packages fortunes-ru, -bg, -cs, -pl, -de, -es, -ga)");
    }
    const std::string text = textOf(language);
    for (const char* page : language.pages) {
      SCOPED_TRACE(std::string(language.name) + " in " + page);
      std::u32string kept;
      const std::string bytes = encodeWhatFits(text, page, kept);
      ASSERT_GT(bytes.size(), text.size() / 3);
      dir_.write("zrb-joke.txt", std::string(75, '_') + "\n" + bytes);
      const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
      const std::string hint = hintIn(check.out);
      const double right = lettersRight(kept, decode(bytes, hint.empty() ? "cp437" : hint.c_str()));
      std::printf("  %-3s %-12s -> %-13s %5.1f %% of the letters\n", language.name, page,
                  hint.empty() ? "(CP437)" : hint.c_str(), right * 100);
      EXPECT_GE(right, 0.95) << check.out;
    }
  }
}

// Text written in CP437 itself, and CP437 art, get no hint.
TEST_F(CodePageHintTest, Cp437TextGetsNone) {
  for (const Language& language : kLanguages) {
    if (std::string(language.name) != "de" && std::string(language.name) != "fr" &&
        std::string(language.name) != "da") {
      continue;
    }
    if (language.fortune != nullptr && !fs::is_regular_file(kFortunes / language.fortune)) {
      continue;  // the table above says why
    }
    std::u32string kept;
    const std::string bytes = encodeWhatFits(textOf(language), "cp437", kept);
    dir_.write("zrb-joke.txt", std::string(75, '_') + "\n" + bytes);
    const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
    EXPECT_EQ(hintIn(check.out), "") << language.name << "\n" << check.out;
  }
  // A framed table, shades, and a formula.
  std::string art = "\xc9" + std::string(20, '\xcd') + "\xcb" + std::string(20, '\xcd') + "\xbb\n";
  for (int row = 0; row < 12; ++row) {
    art += "\xba \xdb\xdb\xb2\xb2\xb1\xb1\xb0\xb0 Score " + std::to_string(row) +
           "      \xba \xda\xc4\xc4\xbf x\xfd \xf1 y \xf2 \xe3\xfa r\xfd \xba\n"
           "\xcc" + std::string(20, '\xcd') + "\xce" + std::string(20, '\xcd') + "\xb9\n";
  }
  dir_.write("zrb-joke.txt", std::string(75, '_') + "\n" + art);
  const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
  EXPECT_EQ(hintIn(check.out), "") << check.out;
}

// A KOI8-R file import reads as CP437 is named for what it is, and what it wrote, in either
// charset, is named by check too; imported with the page named, it is clean.
TEST_F(CodePageHintTest, ImportSaysWhatItGuessedAndCheckWarnsOnTheResult) {
  const fs::path russian = kFortunes / "ru/computer";
  GAG_NEED_TOOL(fs::is_regular_file(russian), russian << " (Debian package fortunes-ru)");
  std::u32string kept;
  dir_.write("koi8.txt", encodeWhatFits(head(slurp(russian), 20000), "koi8-r", kept));

  const ToolRun asCp437 = runTool({"import", "koi8.txt"}, dir_.path());
  ASSERT_EQ(asCp437.code, 0) << asCp437.err;
  EXPECT_EQ(missingInOrder(asCp437.err, {"note: koi8.txt was read as CP437", "--joke-charset koi8-"}),
            "")
      << asCp437.err;
  dir_.write("cp437.txt", asCp437.out);
  const ToolRun checkCp437 = runTool({"check", "cp437.txt"}, dir_.path());
  EXPECT_EQ(hintIn(checkCp437.out).substr(0, 5), "koi8-") << checkCp437.out;

  const ToolRun asUtf8 = runTool({"import", "--utf-8", "koi8.txt"}, dir_.path());
  dir_.write("utf8.txt", asUtf8.out);
  const ToolRun checkUtf8 = runTool({"check", "utf8.txt"}, dir_.path());
  EXPECT_EQ(missingInOrder(checkUtf8.out, {"warning: ", "box pieces and symbols",
                                           "convert the original with --joke-charset koi8-"}),
            "")
      << checkUtf8.out;

  const ToolRun right = runTool({"import", "--utf-8", "--joke-charset", "koi8-r", "koi8.txt"},
                                dir_.path());
  EXPECT_EQ(right.err.find("note: "), std::string::npos) << right.err;
  dir_.write("right.txt", right.out);
  const ToolRun checkRight = runTool({"check", "right.txt"}, dir_.path());
  EXPECT_EQ(checkRight.out.find("--joke-charset"), std::string::npos) << checkRight.out;
  EXPECT_EQ(checkRight.out.find("box pieces"), std::string::npos) << checkRight.out;
}

// A CP437 import writes '?' for Cyrillic and Chinese, and leaves out no more jokes for that
// than the UTF-8 import, which keeps every character.
TEST_F(CodePageHintTest, Cp437ImportLeavesOutNoMoreThanUtf8) {
  for (const char* set : {"ru", "chinese"}) {
    SCOPED_TRACE(set);
    const fs::path files = kFortunes / set;
    GAG_NEED_TOOL(fs::exists(files), files << " (Debian packages fortunes-ru, fortunes-zh)");
    const ToolRun cp437 = runTool({"import", files.string()}, dir_.path());
    const ToolRun utf8 = runTool({"import", "--utf-8", files.string()}, dir_.path());
    ASSERT_EQ(cp437.code, 0) << cp437.err;
    ASSERT_EQ(utf8.code, 0) << utf8.err;
    EXPECT_LE(leftOut(cp437.err), leftOut(utf8.err)) << cp437.err << utf8.err;
  }
}

}  // namespace
}  // namespace gag::test
