// The font mapper: a LOGFONTA's face name, weight, italic flag, pitch and
// family resolved to an installed face through fontconfig. The face name
// comes first (or its metric-compatible twin); a name that is not installed
// falls back by pitch, then family, as GDI's mapper does.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "libs/font_libraries.h"
#include "text/font_engine.h"

namespace text {

using libs::fonts;
namespace {

std::mutex& fc_lock() {
  static std::mutex m;
  return m;
}

bool fc_closed = false;  // under fc_lock

// fontconfig keeps its state until FcFini; the process lets it go at exit so
// that leak checkers see a clean end. Null after that.
FcConfig* config() {  // under fc_lock
  static FcConfig* c = [] {
    if (!libs::font_libraries()) return static_cast<FcConfig*>(nullptr);
    fonts().FcInit();
    std::atexit([] {
      std::lock_guard<std::mutex> g(fc_lock());
      fc_closed = true;
      fonts().FcFini();
    });
    return fonts().FcConfigGetCurrent();
  }();
  return fc_closed ? nullptr : c;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Metric-compatible stand-ins: same advance widths, so layouts made for the
// original faces keep their line lengths.
const char* metric_twin(const std::string& lowered) {
  static const std::pair<const char*, const char*> twins[] = {
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"arial", "Liberation Sans"},            {"helvetica", "Liberation Sans"},
      {"courier new", "Liberation Mono"},      {"courier", "Liberation Mono"},
  };
  for (const auto& [name, twin] : twins)
    if (lowered == name) return twin;
  return nullptr;
}

// Installed script faces, best first; "cursive" is fontconfig's own guess.
const char* const script_faces[] = {"Dancing Script", "URW Chancery L", "Z003", "cursive"};

bool family_installed_locked(const std::string& family) {
  if (!config()) return false;
  FcPattern* p = fonts().FcPatternCreate();
  fonts().FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* os = fonts().FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = fonts().FcFontList(config(), p, os);
  bool found = fs && fs->nfont > 0;
  if (fs) fonts().FcFontSetDestroy(fs);
  fonts().FcObjectSetDestroy(os);
  fonts().FcPatternDestroy(p);
  return found;
}

std::string installed_family_locked(const std::string& face) {
  if (face.empty()) return "";
  if (family_installed_locked(face)) return face;
  if (const char* twin = metric_twin(lower(face)))
    if (family_installed_locked(twin)) return twin;
  return "";
}

int opentype_weight_of(int fc_weight) {
  double w = fonts().FcWeightToOpenTypeDouble(fc_weight);
  return w < 0 ? 400 : static_cast<int>(w + 0.5);
}

FaceChoice match_locked(const std::string& family, int weight, bool italic, bool fixed) {
  FaceChoice out;
  if (!config()) return out;
  FcPattern* p = fonts().FcPatternCreate();
  fonts().FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fonts().FcPatternAddDouble(p, FC_WEIGHT, fonts().FcWeightFromOpenTypeDouble(weight));
  fonts().FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (fixed) fonts().FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  fonts().FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  fonts().FcConfigSubstitute(config(), p, FcMatchPattern);
  fonts().FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = fonts().FcFontMatch(config(), p, &result);
  fonts().FcPatternDestroy(p);
  if (!m) return out;
  FcChar8* s = nullptr;
  if (fonts().FcPatternGetString(m, FC_FAMILY, 0, &s) == FcResultMatch) out.family = reinterpret_cast<char*>(s);
  if (fonts().FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch) out.file = reinterpret_cast<char*>(s);
  int i = 0;
  if (fonts().FcPatternGetInteger(m, FC_INDEX, 0, &i) == FcResultMatch) out.index = i;
  double w = FC_WEIGHT_REGULAR;
  if (fonts().FcPatternGetDouble(m, FC_WEIGHT, 0, &w) != FcResultMatch) {
    if (fonts().FcPatternGetInteger(m, FC_WEIGHT, 0, &i) == FcResultMatch) w = i;
  }
  out.weight = opentype_weight_of(static_cast<int>(w + 0.5));
  if (fonts().FcPatternGetInteger(m, FC_SLANT, 0, &i) == FcResultMatch) out.italic = i != FC_SLANT_ROMAN;
  if (fonts().FcPatternGetInteger(m, FC_SPACING, 0, &i) == FcResultMatch) out.fixed_pitch = i >= FC_MONO;
  // fontconfig marks the styles it would synthesise: a shear matrix for a
  // missing italic, the embolden flag for a missing bold.
  FcMatrix* mtx = nullptr;
  bool sheared = fonts().FcPatternGetMatrix(m, FC_MATRIX, 0, &mtx) == FcResultMatch && mtx && mtx->xy != 0;
  FcBool emb = FcFalse;
  bool synthetic_bold = fonts().FcPatternGetBool(m, FC_EMBOLDEN, 0, &emb) == FcResultMatch && emb;
  fonts().FcPatternDestroy(m);
  if (sheared) out.italic = false;
  if (synthetic_bold) out.weight = FW_NORMAL;
  // A face must look like what was asked: thicker or slanted when the family lacks the style.
  out.embolden = weight >= FW_SEMIBOLD && out.weight < FW_SEMIBOLD;
  out.slant = italic && !out.italic;
  return out;
}

// Style words a face name may end in ("Courier New Bold").
bool strip_style_word(std::string& name, int& weight, bool& italic) {
  static const std::pair<const char*, int> words[] = {{" bold", 1}, {" italic", 2}, {" oblique", 2}};
  std::string l = lower(name);
  for (const auto& [word, what] : words) {
    size_t n = std::strlen(word);
    if (l.size() > n && l.compare(l.size() - n, n, word) == 0) {
      name = trim(name.substr(0, name.size() - n));
      if (what == 1) weight = std::max(weight, static_cast<int>(FW_BOLD));
      else italic = true;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string installed_family_for(const std::string& face_name) {
  std::lock_guard<std::mutex> g(fc_lock());
  return installed_family_locked(trim(face_name));
}

FaceChoice resolve_face(const LOGFONTA& lf) {
  char raw[LF_FACESIZE + 1] = {};
  std::memcpy(raw, lf.lfFaceName, LF_FACESIZE);
  std::string name = trim(raw);
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
  bool italic = lf.lfItalic != 0;
  int pitch = lf.lfPitchAndFamily & 0x03;
  int family = lf.lfPitchAndFamily & 0xF0;

  using Key = std::tuple<std::string, int, bool, int>;
  // Never destroyed: threads may still draw text while the process exits.
  static auto& cache = *new std::map<Key, FaceChoice>;
  Key key{lower(name), weight, italic, lf.lfPitchAndFamily};
  std::lock_guard<std::mutex> g(fc_lock());
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  std::string chosen = installed_family_locked(name);
  while (chosen.empty() && strip_style_word(name, weight, italic)) chosen = installed_family_locked(name);
  bool by_name = !chosen.empty();
  if (!by_name) {
    if (pitch == FIXED_PITCH) chosen = "monospace";
    else if (family == FF_ROMAN) chosen = "serif";
    else if (family == FF_SCRIPT) {
      for (const char* s : script_faces) {
        chosen = s;
        if (family_installed_locked(s)) break;
      }
    } else chosen = "sans-serif";  // swiss, modern, decorative, don't care
  }
  FaceChoice c = match_locked(chosen, weight, italic, pitch == FIXED_PITCH && !by_name);
  c.by_name = by_name;
  if (cache.size() > 256) cache.clear();
  cache.emplace(key, c);
  return c;
}

}  // namespace text
