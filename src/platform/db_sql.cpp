// Just enough of an SQL tokenizer to find a SELECT's top-level clauses and count its parameters.
#include "platform/db_internal.h"

namespace db::detail {
namespace {

struct Token {
  enum Kind { Word, Quoted, String, Number, Param, NamedParam, Punct } kind;
  int start, end;
  QString upper;  // for Word
  QChar ch;       // for Punct
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 127; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127; }

std::vector<Token> Tokenize(const QString& s) {
  std::vector<Token> out;
  const int n = int(s.size());
  int i = 0;
  auto closing = [&](QChar open) -> QChar {
    return open == u'[' ? QChar(u']') : open;
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) { ++i; continue; }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const int e = int(s.indexOf(QStringLiteral("*/"), i + 2));
      i = e < 0 ? n : e + 2;
      continue;
    }
    const int start = i;
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
      const QChar close = closing(c);
      ++i;
      while (i < n) {
        if (s[i] == close) {
          if (close != u']' && i + 1 < n && s[i + 1] == close) { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({c == u'\'' ? Token::String : Token::Quoted, start, i, {}, {}});
      continue;
    }
    if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.' ||
                       ((s[i] == u'+' || s[i] == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E'))))
        ++i;
      out.push_back({Token::Number, start, i, {}, {}});
      continue;
    }
    if (c == u'?') {
      ++i;
      bool numbered = false;
      while (i < n && s[i].isDigit()) { ++i; numbered = true; }
      out.push_back({numbered ? Token::NamedParam : Token::Param, start, i, {}, {}});
      continue;
    }
    if ((c == u':' || c == u'@' || c == u'$') && i + 1 < n && isWordStart(s[i + 1])) {
      ++i;
      while (i < n && isWordChar(s[i])) ++i;
      out.push_back({Token::NamedParam, start, i, {}, {}});
      continue;
    }
    if (isWordStart(c)) {
      while (i < n && isWordChar(s[i])) ++i;
      out.push_back({Token::Word, start, i, s.mid(start, i - start).toUpper(), {}});
      continue;
    }
    ++i;
    out.push_back({Token::Punct, start, i, {}, c});
  }
  return out;
}

bool isPunct(const Token& t, char16_t c) { return t.kind == Token::Punct && t.ch == QChar(c); }
bool isWord(const Token& t, const char* w) { return t.kind == Token::Word && t.upper == QLatin1String(w); }

QString Unquote(const QString& t) {
  if (t.size() >= 2) {
    const QChar a = t.front();
    if (a == u'"' || a == u'`') return t.mid(1, t.size() - 2).replace(QString(2, a), QString(a));
    if (a == u'[') return t.mid(1, t.size() - 2);
  }
  return t;
}

}  // namespace

QString RewriteJetCalls(const QString& sql) {
  if (!sql.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
      !sql.contains(QLatin1String("right"), Qt::CaseInsensitive))
    return sql;
  const auto toks = Tokenize(sql);
  QString out;
  int copied = 0;
  for (size_t k = 0; k + 1 < toks.size(); ++k) {
    const Token& t = toks[k];
    if ((isWord(t, "LEFT") || isWord(t, "RIGHT")) && isPunct(toks[k + 1], u'(')) {
      out += QStringView(sql).mid(copied, t.start - copied);
      out += u'"' + sql.mid(t.start, t.end - t.start).toLower() + u'"';
      copied = t.end;
    }
  }
  if (copied == 0) return sql;
  out += QStringView(sql).mid(copied);
  return out;
}

SelectParts AnalyzeSelect(const QString& sql) {
  SelectParts p;
  const auto toks = Tokenize(sql);
  for (const Token& t : toks)
    if (t.kind == Token::Param || t.kind == Token::NamedParam) ++p.nParams;
  if (toks.empty() || !isWord(toks[0], "SELECT")) return p;

  // Top-level clause starts, and whether the statement stays within one plain table.
  int from = -1, where = -1, order = -1, limit = -1, end = int(toks.size());
  bool plain = true;
  int depth = 0;
  std::vector<bool> subquery;  // per open parenthesis: does a SELECT start inside it?
  static const QStringList aggregates = {QStringLiteral("COUNT"), QStringLiteral("SUM"),
      QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("TOTAL"),
      QStringLiteral("GROUP_CONCAT")};
  for (int k = 1; k < int(toks.size()); ++k) {
    const Token& t = toks[k];
    if (isPunct(t, u'(')) {
      subquery.push_back(k + 1 < int(toks.size()) && isWord(toks[k + 1], "SELECT"));
      ++depth;
      continue;
    }
    if (isPunct(t, u')')) {
      if (depth > 0) { --depth; subquery.pop_back(); }
      continue;
    }
    const bool inSubquery = std::find(subquery.begin(), subquery.end(), true) != subquery.end();
    if (from < 0 && !inSubquery && t.kind == Token::Word && k + 1 < int(toks.size()) &&
        isPunct(toks[k + 1], u'(') && aggregates.contains(t.upper))
      plain = false;
    if (isWord(t, "OVER")) plain = false;
    if (depth > 0) continue;
    if (isPunct(t, u';')) { end = k; break; }
    if (t.kind != Token::Word) continue;
    if (k == 1 && (t.upper == QLatin1String("DISTINCT") || t.upper == QLatin1String("ALL"))) {
      if (t.upper == QLatin1String("DISTINCT")) plain = false;
    } else if (t.upper == QLatin1String("FROM") && from < 0) {
      from = k;
    } else if (t.upper == QLatin1String("WHERE") && from >= 0 && where < 0) {
      where = k;
    } else if (t.upper == QLatin1String("ORDER") && k + 1 < int(toks.size()) && isWord(toks[k + 1], "BY")) {
      order = k;
    } else if (t.upper == QLatin1String("LIMIT")) {
      limit = k;
    } else if (t.upper == QLatin1String("GROUP") || t.upper == QLatin1String("HAVING") ||
               t.upper == QLatin1String("WINDOW") || t.upper == QLatin1String("UNION") ||
               t.upper == QLatin1String("INTERSECT") || t.upper == QLatin1String("EXCEPT")) {
      plain = false;
    }
  }
  for (int k = end + 1; k < int(toks.size()); ++k)
    if (!isPunct(toks[k], u';'))
      Throw(ErrorKind::InvalidOperation,
            QStringLiteral("Uma consulta só pode ter uma instrução SQL."));
  if (from < 0 || !plain) return p;
  if ((order >= 0 && order < from) || (where >= 0 && order >= 0 && order < where) ||
      (limit >= 0 && ((order >= 0 && limit < order) || limit < from)))
    return p;

  // FROM must name one table, optionally schema-qualified, optionally with an alias.
  const int fromEnd = where >= 0 ? where : order >= 0 ? order : limit >= 0 ? limit : end;
  std::vector<const Token*> ft;
  for (int k = from + 1; k < fromEnd; ++k) ft.push_back(&toks[k]);
  auto isName = [](const Token* t) {
    if (t->kind == Token::Quoted) return true;
    if (t->kind != Token::Word) return false;
    static const QStringList reserved = {QStringLiteral("JOIN"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("INNER"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("FULL"), QStringLiteral("OUTER"),
        QStringLiteral("INDEXED"), QStringLiteral("NOT"), QStringLiteral("ON"),
        QStringLiteral("USING"), QStringLiteral("AS")};
    return !reserved.contains(t->upper);
  };
  size_t k = 0;
  if (k >= ft.size() || !isName(ft[k])) return p;
  int tableStart = ft[k]->start, tableEnd = ft[k]->end;
  QString first = Unquote(sql.mid(ft[k]->start, ft[k]->end - ft[k]->start));
  ++k;
  if (k + 1 < ft.size() && isPunct(*ft[k], u'.') && isName(ft[k + 1])) {
    p.schemaName = first;
    p.tableName = Unquote(sql.mid(ft[k + 1]->start, ft[k + 1]->end - ft[k + 1]->start));
    tableEnd = ft[k + 1]->end;
    k += 2;
  } else {
    p.tableName = first;
  }
  p.table = sql.mid(tableStart, tableEnd - tableStart);
  p.qualifier = p.table;
  if (k < ft.size() && isWord(*ft[k], "AS")) ++k;
  if (k < ft.size()) {
    if (!isName(ft[k])) return p;
    p.qualifier = sql.mid(ft[k]->start, ft[k]->end - ft[k]->start);
    ++k;
  }
  if (k != ft.size()) return p;

  auto text = [&](int a, int b) {  // source text of tokens [a, b)
    if (a >= b) return QString();
    return sql.mid(toks[a].start, toks[b - 1].end - toks[a].start);
  };
  auto params = [&](int a, int b) {
    int c = 0;
    for (int i = a; i < b; ++i)
      if (toks[i].kind == Token::Param) ++c;
      else if (toks[i].kind == Token::NamedParam) return -1;
    return c;
  };
  const int selStart = (isWord(toks[1], "ALL")) ? 2 : 1;
  const int whereEnd = order >= 0 ? order : limit >= 0 ? limit : end;
  const int orderEnd = limit >= 0 ? limit : end;
  p.selectList = text(selStart, from);
  p.from = text(from + 1, fromEnd);
  if (where >= 0) p.where = text(where + 1, whereEnd);
  if (order >= 0) p.orderBy = text(order + 2, orderEnd);
  if (limit >= 0) p.limit = text(limit, end);
  p.nSelect = params(selStart, from);
  p.nFrom = params(from + 1, fromEnd);
  p.nWhere = where >= 0 ? params(where + 1, whereEnd) : 0;
  p.nOrder = order >= 0 ? params(order + 2, orderEnd) : 0;
  p.nLimit = limit >= 0 ? params(limit, end) : 0;
  // Numbered or named parameters would not survive the rewritten statements.
  if (p.nSelect < 0 || p.nFrom < 0 || p.nWhere < 0 || p.nOrder < 0 || p.nLimit < 0) return p;
  p.singleTable = !p.selectList.isEmpty();
  return p;
}

}  // namespace db::detail
