// Times the database layer against the same work done with SQLite directly:
//  - a keystroke lookup: FindFirst by an indexed code on a list of 200,000 products;
//  - a full ordered scan of 1,000,000 rows through a Recordset.
// Usage: bench_db [folder]   (default: a temporary folder, removed at the end; a bench.mdb
// already in the given folder is used as it is)
#include "platform/db.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& f, int repeat = 3) {
  double best = 1e100;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

void Check(int rc, sqlite3* h) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
    std::exit(1);
  }
}

QString Code(int i) { return QStringLiteral("789%1").arg((i * 7919LL) % 10000000000LL, 10, 10, QChar('0')); }

void Fill(const QString& path, int products, int rows) {
  db::Database::CreateFromSchema(path, R"(
    CREATE TABLE produtos (cdpro INTEGER PRIMARY KEY, cdbarra TEXT COLLATE NOCASE, dspro TEXT COLLATE NOCASE,
      un TEXT, ncm TEXT, venda REAL, custo REAL, qtde REAL, cdgtin TEXT, ref TEXT, cest TEXT, cst TEXT,
      icms REAL, ipi REAL, obs TEXT);
    CREATE TABLE itens (id INTEGER PRIMARY KEY, chave TEXT, nome TEXT, valor REAL, qtde INTEGER);
  )");
  sqlite3* h = nullptr;
  Check(sqlite3_open(path.toUtf8().constData(), &h), h);
  Check(sqlite3_exec(h, "pragma synchronous=off; begin", nullptr, nullptr, nullptr), h);
  std::mt19937 rnd(42);
  sqlite3_stmt* s = nullptr;
  Check(sqlite3_prepare_v2(h, "insert into produtos values (?, ?, ?, 'UN', '21069090', ?, ?, ?, 'SEM GTIN', "
                              "?, '', '00', 18, 0, '')", -1, &s, nullptr), h);
  for (int i = 1; i <= products; ++i) {
    const QByteArray code = Code(i).toUtf8();
    const QByteArray name = QStringLiteral("PRODUTO %1 %2").arg(rnd() % 100000).arg(i).toUtf8();
    sqlite3_bind_int(s, 1, i);
    sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(s, 4, (rnd() % 100000) / 100.0);
    sqlite3_bind_double(s, 5, (rnd() % 100000) / 150.0);
    sqlite3_bind_double(s, 6, rnd() % 500);
    sqlite3_bind_text(s, 7, code.constData() + 5, 8, SQLITE_TRANSIENT);
    Check(sqlite3_step(s), h);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  Check(sqlite3_prepare_v2(h, "insert into itens values (?, ?, ?, ?, ?)", -1, &s, nullptr), h);
  for (int i = 1; i <= rows; ++i) {
    const QByteArray key = QStringLiteral("K%1").arg(rnd() % 1000000000, 9, 10, QChar('0')).toUtf8();
    const QByteArray name = QStringLiteral("Item número %1").arg(i).toUtf8();
    sqlite3_bind_int(s, 1, i);
    sqlite3_bind_text(s, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(s, 4, (rnd() % 100000) / 100.0);
    sqlite3_bind_int(s, 5, int(rnd() % 1000));
    Check(sqlite3_step(s), h);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  Check(sqlite3_exec(h, "create index produtos_cdbarra on produtos (cdbarra);"
                        "create index produtos_dspro on produtos (dspro);"
                        "create index itens_chave on itens (chave); commit; analyze;",
                     nullptr, nullptr, nullptr), h);
  sqlite3_close(h);
}

volatile double sink = 0;

}  // namespace

int main(int argc, char** argv) {
  const int kProducts = 200000, kRows = 1000000, kLookups = 20000;
  QTemporaryDir tmp;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  const QString path = folder + QStringLiteral("/bench.mdb");
  if (!QFile::exists(path)) {
    std::printf("filling %d products and %d rows...\n", kProducts, kRows);
    const double fill = Seconds([&] { Fill(path, kProducts, kRows); }, 1);
    std::printf("  %.1f s\n\n", fill);
  }

  auto d = db::OpenDatabase(path);
  sqlite3* raw = nullptr;
  Check(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), raw);

  // Codes to look up: most exist, one in ten does not.
  std::mt19937 rnd(7);
  QVariantList codes;
  for (int i = 0; i < kLookups; ++i)
    codes << (i % 10 == 9 ? QStringLiteral("000%1").arg(i) : Code(int(rnd() % kProducts) + 1));

  // --- keystroke lookup ---
  auto rs = d->OpenRecordset("select * from produtos order by dspro");
  const double first = Seconds([&] {
    rs.FindFirst("cdbarra = ?", {codes[0]});
    sink = sink + rs["dspro"].toString().size();
  }, 1);
  int found = 0;
  const double layer = Seconds([&] {
    found = 0;
    for (const QVariant& c : codes) {
      rs.FindFirst("cdbarra = ?", {c});
      if (!rs.NoMatch()) {
        sink = sink + rs["dspro"].toString().size();
        ++found;
      }
    }
  });
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(raw, "select * from produtos where cdbarra = ?", -1, &q, nullptr), raw);
  const double direct = Seconds([&] {
    for (const QVariant& c : codes) {
      const QByteArray t = c.toString().toUtf8();
      sqlite3_bind_text(q, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(q) == SQLITE_ROW)
        sink = sink + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 2))).size();
      sqlite3_reset(q);
    }
  });
  sqlite3_finalize(q);
  std::printf("FindFirst by indexed code, %d products, list ordered by description (%d found of %d)\n",
              kProducts, found, kLookups);
  std::printf("  first call (prepares):   %8.1f us\n", first * 1e6);
  std::printf("  Recordset.FindFirst:     %8.2f us per lookup\n", layer / kLookups * 1e6);
  std::printf("  sqlite3 directly:        %8.2f us per lookup\n", direct / kLookups * 1e6);
  std::printf("  ratio:                   %8.2f x\n\n", layer / direct);
  rs.Close();

  // --- full ordered scans ---
  struct Scan {
    const char* label;
    const char* sql;
  };
  const Scan scans[] = {{"ordered by an indexed text key", "select * from itens order by chave"},
                        {"ordered by the primary key", "select * from itens order by id"}};
  for (const Scan& sc : scans) {
    qint64 rows = 0;
    const double viaLayer = Seconds([&] {
      auto r = d->OpenRecordset(sc.sql);
      double sum = 0;
      qint64 len = 0, qt = 0;
      rows = 0;
      while (!r.Eof()) {
        sum += r["valor"].toDouble();
        len += r["nome"].toString().size();
        qt += r["qtde"].toInt();
        ++rows;
        r.MoveNext();
      }
      sink = sink + sum + double(len + qt);
    });
    auto rawScan = [&](bool toQString) {
      return Seconds([&] {
        sqlite3_stmt* s = nullptr;
        Check(sqlite3_prepare_v2(raw, sc.sql, -1, &s, nullptr), raw);
        double sum = 0;
        qint64 len = 0, qt = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
          sum += sqlite3_column_double(s, 3);
          if (toQString)
            len += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                     sqlite3_column_bytes(s, 2)).size();
          else
            len += sqlite3_column_bytes(s, 2);
          qt += sqlite3_column_int(s, 4);
        }
        sqlite3_finalize(s);
        sink = sink + sum + double(len + qt);
      });
    };
    const double rawQ = rawScan(true), rawBare = rawScan(false);
    // The same walk after a write set the stream aside: every row is fetched by its key.
    const double byKey = Seconds([&] {
      auto r = d->OpenRecordset(sc.sql);
      d->Execute("update itens set qtde = qtde where id = 0");
      double sum = 0;
      qint64 len = 0;
      while (!r.Eof()) {
        sum += r["valor"].toDouble();
        len += r["nome"].toString().size() + r["qtde"].toInt();
        r.MoveNext();
      }
      sink = sink + sum + double(len);
    }, 1);
    std::printf("Scan of %lld rows %s (3 fields read per row)\n", rows, sc.label);
    std::printf("  Recordset (streaming):   %8.3f s\n", viaLayer);
    std::printf("  sqlite3, text to QString:%8.3f s   ratio %.2f x\n", rawQ, viaLayer / rawQ);
    std::printf("  sqlite3, bare bytes:     %8.3f s   ratio %.2f x\n", rawBare, viaLayer / rawBare);
    std::printf("  Recordset after a write (rows fetched by key): %.3f s, %.2f x the QString loop\n\n",
                byKey, byKey / rawQ);
  }
  sqlite3_close(raw);
  return 0;
}
