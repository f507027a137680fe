// The Jet pattern matcher, the PTBR collation and the Jet functions the old SQL text calls.
#include "platform/db_internal.h"
#include "platform/text.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <limits>

namespace db {
namespace {

// --- Jet LIKE ---------------------------------------------------------------------------------

struct PatternToken {
  enum Kind { Literal, AnyOne, Digit, AnyRun, List } kind;
  QChar ch;                                    // Literal, case-folded
  bool negated = false;                        // List
  std::vector<std::pair<QChar, QChar>> ranges; // List, case-folded
};

using Pattern = std::vector<PatternToken>;

QChar Fold(QChar c) { return c.toCaseFolded(); }

Pattern Compile(QStringView p) {
  Pattern out;
  const qsizetype n = p.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = p[i];
    if (c == u'*') {
      if (out.empty() || out.back().kind != PatternToken::AnyRun)
        out.push_back({PatternToken::AnyRun, {}, false, {}});
    } else if (c == u'?') {
      out.push_back({PatternToken::AnyOne, {}, false, {}});
    } else if (c == u'#') {
      out.push_back({PatternToken::Digit, {}, false, {}});
    } else if (c == u'[') {
      const qsizetype close = p.indexOf(u']', i + 1);
      if (close < 0) {  // an unclosed bracket is taken as itself rather than failing the search
        out.push_back({PatternToken::Literal, Fold(c), false, {}});
        continue;
      }
      QStringView body = p.mid(i + 1, close - i - 1);
      i = close;
      if (body.isEmpty()) continue;  // [] matches the empty string
      PatternToken t{PatternToken::List, {}, false, {}};
      if (body.front() == u'!') {
        t.negated = true;
        body = body.mid(1);
      }
      for (qsizetype k = 0; k < body.size(); ++k) {
        if (k + 2 < body.size() && body[k + 1] == u'-') {
          t.ranges.emplace_back(Fold(body[k]), Fold(body[k + 2]));
          k += 2;
        } else {
          t.ranges.emplace_back(Fold(body[k]), Fold(body[k]));
        }
      }
      out.push_back(std::move(t));
    } else {
      out.push_back({PatternToken::Literal, Fold(c), false, {}});
    }
  }
  return out;
}

bool MatchOne(const PatternToken& t, QChar c) {
  switch (t.kind) {
    case PatternToken::Literal: return Fold(c) == t.ch;
    case PatternToken::AnyOne: return true;
    case PatternToken::Digit: return c >= u'0' && c <= u'9';
    case PatternToken::List: {
      const QChar f = Fold(c);
      bool in = false;
      for (const auto& r : t.ranges)
        if (f >= r.first && f <= r.second) { in = true; break; }
      return in != t.negated;
    }
    case PatternToken::AnyRun: break;
  }
  return false;
}

// Every token but AnyRun takes exactly one character, so the usual backtrack to the last
// star is enough.
bool Match(QStringView v, const Pattern& p) {
  size_t t = 0, star = SIZE_MAX;
  qsizetype i = 0, starI = 0;
  while (i < v.size()) {
    if (t < p.size() && p[t].kind == PatternToken::AnyRun) {
      star = t++;
      starI = i;
    } else if (t < p.size() && MatchOne(p[t], v[i])) {
      ++t;
      ++i;
    } else if (star != SIZE_MAX) {
      t = star + 1;
      i = ++starI;
    } else {
      return false;
    }
  }
  while (t < p.size() && p[t].kind == PatternToken::AnyRun) ++t;
  return t == p.size();
}

// --- PTBR collation ---------------------------------------------------------------------------

// Letters of Latin-1 with their accent taken off; other code points are only case-folded.
char32_t FoldPtBr(char32_t c) {
  if (c < 128) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xFF) {
    static const char16_t table[64] = {
        'a', 'a', 'a', 'a', 'a', 'a', 0xE6, 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
        'd', 'n', 'o', 'o', 'o', 'o', 'o', 0xD7, 'o', 'u', 'u', 'u', 'u', 'y', 0xFE, 0xDF,
        'a', 'a', 'a', 'a', 'a', 'a', 0xE6, 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
        'd', 'n', 'o', 'o', 'o', 'o', 'o', 0xF7, 'o', 'u', 'u', 'u', 'u', 'y', 0xFE, 'y'};
    return table[c - 0xC0];
  }
  if (c <= 0xFFFF) return QChar(char16_t(c)).toCaseFolded().unicode();
  return c;
}

// Decodes one UTF-8 sequence; malformed bytes are taken one by one.
char32_t NextUtf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char b = *p++;
  if (b < 0x80) return b;
  int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : 0;
  if (extra == 0 || end - p < extra) return b;
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return b;
    c = (c << 6) | (p[k] & 0x3F);
  }
  p += extra;
  return c;
}

int CollatePtBr(void*, int n1, const void* s1, int n2, const void* s2) {
  auto a = static_cast<const unsigned char*>(s1), ae = a + n1;
  auto b = static_cast<const unsigned char*>(s2), be = b + n2;
  while (a < ae && b < be) {
    const char32_t x = FoldPtBr(NextUtf8(a, ae)), y = FoldPtBr(NextUtf8(b, be));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a < ae) return 1;
  if (b < be) return -1;
  return 0;
}

// --- SQL functions ----------------------------------------------------------------------------

QString ArgText(sqlite3_value* v) {
  auto p = static_cast<const char*>(static_cast<const void*>(sqlite3_value_text(v)));
  return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

QStringView ArgText16(sqlite3_value* v) {
  auto p = static_cast<const char16_t*>(sqlite3_value_text16(v));
  return p ? QStringView(p, sqlite3_value_bytes16(v) / 2) : QStringView();
}

void ResultText(sqlite3_context* ctx, const QString& s) {
  const QByteArray u = s.toUtf8();
  sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

void InvalidArgument(sqlite3_context* ctx, const char* fn) {
  const QByteArray m = QStringLiteral("Argumento inválido em %1().").arg(QLatin1String(fn)).toUtf8();
  sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// VB's Val: blanks anywhere are skipped, '.' is the only decimal sign, reading stops at the first
// character that cannot continue the number; &H and &O give hexadecimal and octal.
double ValOf(QStringView s) {
  QString t;
  for (QChar c : s)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') t += c;
  if (t.startsWith(u'&') && t.size() > 1) {
    const QChar k = t[1].toUpper();
    const int base = k == u'H' ? 16 : k == u'O' ? 8 : 0;
    if (base) {
      qsizetype e = 2;
      while (e < t.size() && QStringLiteral("0123456789ABCDEF").left(base).contains(t[e].toUpper())) ++e;
      return double(t.mid(2, e - 2).toLongLong(nullptr, base));
    }
    return 0;
  }
  qsizetype i = 0;
  QString num;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) num += t[i++];
  bool digits = false, dot = false;
  while (i < t.size()) {
    if (t[i].isDigit() && t[i].unicode() < 128) { num += t[i++]; digits = true; }
    else if (t[i] == u'.' && !dot) { num += t[i++]; dot = true; }
    else break;
  }
  if (!digits) return 0;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
    qsizetype j = i + 1;
    QString exp = QStringLiteral("e");
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exp += t[j++];
    bool expDigits = false;
    while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128) { exp += t[j++]; expDigits = true; }
    if (expDigits) num += exp;
  }
  return num.toDouble();
}

void FnVal(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const int t = sqlite3_value_type(argv[0]);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
  sqlite3_result_double(ctx, ValOf(ArgText16(argv[0])));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const QString s = ArgText(argv[0]);
  const qint64 start = sqlite3_value_int64(argv[1]);
  const qint64 len = argc > 2 ? sqlite3_value_int64(argv[2]) : s.size();
  if (start < 1 || len < 0) return InvalidArgument(ctx, "Mid");
  ResultText(ctx, start > s.size() ? QString() : s.mid(start - 1, len));
}

void FnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const qint64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) return InvalidArgument(ctx, "Left");
  ResultText(ctx, ArgText(argv[0]).left(n));
}

void FnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const qint64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) return InvalidArgument(ctx, "Right");
  ResultText(ctx, ArgText(argv[0]).right(n));
}

void FnUCase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, ArgText(argv[0]).toUpper());
}

void FnLCase(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, ArgText(argv[0]).toLower());
}

void FnLen(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, ArgText16(argv[0]).size());
}

// The characters a CPF/CNPJ is known by (text::DocumentoSemMascara): a CPF/CNPJ compared with
// another whatever the mask of either ("529.982.247/25", "52998224725", "12.abc.345/01de-35"). A
// value without them, or of zeros only, names no document: it gives NULL, which equals nothing,
// so "digitos(cpf) = ?" never matches a blank key.
void FnDigitos(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const QString d = text::DocumentoSemMascara(ArgText(argv[0]));
  if (std::all_of(d.cbegin(), d.cend(), [](QChar c) { return c == u'0'; })) return sqlite3_result_null(ctx);
  ResultText(ctx, d);
}

void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_NULL) return sqlite3_result_value(ctx, argv[0]);
  if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
  sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);  // Nz in a query gives a zero-length string
}

// Number from a value the way the database sees it; text must be wholly numeric.
bool NumberOf(sqlite3_value* v, double* out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: *out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
      const QString t = ArgText(v).trimmed();
      bool ok = false;
      // The workstations use Brazilian settings: "1.234,56"; plain "1234.5" is read as well.
      *out = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
      if (!ok) *out = QLocale::c().toDouble(t, &ok);
      return ok;
    }
    default: return false;
  }
}

void FnInt(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
  double d = 0;
  if (!NumberOf(argv[0], &d)) return InvalidArgument(ctx, "Int");
  const double f = std::floor(d);
  if (std::fabs(f) < 9.0e15) return sqlite3_result_int64(ctx, qint64(f));
  sqlite3_result_double(ctx, f);
}

void FnCDbl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  double d = 0;
  if (!NumberOf(argv[0], &d)) return InvalidArgument(ctx, "CDbl");
  sqlite3_result_double(ctx, d);
}

// InStr([start,] text, sought): 1-based, 0 when absent; compares without regard to case as
// Jet's queries did.
void FnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  qint64 start = 1;
  int a = 0;
  if (argc == 3) {
    start = sqlite3_value_int64(argv[0]);
    a = 1;
    if (start < 1) return InvalidArgument(ctx, "InStr");
  }
  const QString hay = ArgText(argv[a]).toCaseFolded(), needle = ArgText(argv[a + 1]).toCaseFolded();
  if (start > hay.size()) return sqlite3_result_int64(ctx, 0);
  // Knuth-Morris-Pratt: linear also for a long sought text that almost matches everywhere,
  // where a plain search compares it whole at every position.
  if (needle.isEmpty()) return sqlite3_result_int64(ctx, start);
  const qsizetype m = needle.size();
  std::vector<qsizetype> recua(size_t(m), 0);
  for (qsizetype i = 1, k = 0; i < m; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = recua[size_t(k - 1)];
    if (needle[i] == needle[k]) ++k;
    recua[size_t(i)] = k;
  }
  for (qsizetype i = start - 1, k = 0; i < hay.size(); ++i) {
    while (k > 0 && hay[i] != needle[k]) k = recua[size_t(k - 1)];
    if (hay[i] == needle[k] && ++k == m) return sqlite3_result_int64(ctx, i - m + 2);
  }
  sqlite3_result_int64(ctx, 0);
}

void FnJetLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  // The pattern is nearly always the same for every row of a statement: compile it once.
  // Matching backtracks over the pattern at every character of the value: a pattern is kept
  // to the length the connection allows LIKE's, as SQLite keeps its own.
  if (sqlite3_value_bytes(argv[1]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
    return sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
  auto* p = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 1));
  if (!p) {
    p = new Pattern(Compile(ArgText16(argv[1])));
    sqlite3_set_auxdata(ctx, 1, p, [](void* x) { delete static_cast<Pattern*>(x); });
    p = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!p) return sqlite3_result_error_nomem(ctx);
  }
  sqlite3_result_int(ctx, Match(ArgText16(argv[0]), *p) ? 1 : 0);
}

}  // namespace

bool JetLikeMatch(const QString& value, const QString& pattern) {
  return Match(value, Compile(pattern));
}

namespace detail {

// The one place where functions and collations are added to every connection.
// Trim, LTrim and RTrim are SQLite's own (both trim spaces only); IIf is SQLite's iif().
// Format(value, mask) is to be added here, on top of the vb module.
void RegisterFunctions(sqlite3* h) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  static const Fn fns[] = {
      {"val", 1, FnVal},     {"mid", 2, FnMid},     {"mid", 3, FnMid},
      {"left", 2, FnLeft},   {"right", 2, FnRight}, {"ucase", 1, FnUCase},
      {"lcase", 1, FnLCase}, {"len", 1, FnLen},     {"nz", 1, FnNz},
      {"nz", 2, FnNz},       {"int", 1, FnInt},     {"cdbl", 1, FnCDbl},
      {"instr", 2, FnInStr}, {"instr", 3, FnInStr}, {"jetlike", 2, FnJetLike}, {"digitos", 1, FnDigitos},
  };
  for (const Fn& f : fns)
    sqlite3_create_function_v2(h, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               f.fn, nullptr, nullptr, nullptr);
  sqlite3_create_collation_v2(h, "PTBR", SQLITE_UTF8, nullptr, CollatePtBr, nullptr);
}

}  // namespace detail
}  // namespace db
