#include "platform/db.h"
#include "platform/db_erros.h"
#include "platform/db_cursor.h"
#include "platform/fs.h"
#include "platform/schema.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <set>

namespace {

using db::ErrorKind;

const char* kSchema = R"(
CREATE TABLE clientes (cdcli INTEGER PRIMARY KEY, nmcli TEXT COLLATE NOCASE, cidade TEXT COLLATE PTBR,
                       tipo TEXT, cpf TEXT, limite REAL, dtcad TEXT, ativprod TEXT);
CREATE INDEX clientes_nmcli ON clientes (nmcli);
CREATE INDEX clientes_cidade ON clientes (cidade);
CREATE TABLE nf_dados (nfnr INTEGER, serie TEXT, cdcli INTEGER, total REAL);
CREATE VIEW vclientes AS SELECT * FROM clientes;
)";

struct Cliente {
  int cdcli;
  const char* nmcli;
  const char* cidade;
  const char* tipo;
};

// Names sort differently from codes, and two customers share a city so finds have a "next".
const Cliente kClientes[] = {
    {1, "Zeca Borges", "Campinas", "C"},  {2, "Ana Lima", "São Paulo", "C"},
    {3, "Bruno Dias", "Campinas", "C"},   {4, "Carla Reis", "Santos", "F"},
    {5, "Davi Melo", "sao paulo", "C"},   {6, "Elza Nunes", "Água Boa", "C"},
};

class DbTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  db::DatabasePtr d;

  QString file(const QString& name) const { return dir.path() + "/" + name; }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db::Database::CreateFromSchema(file("dados.mdb"), kSchema);
    d = db::OpenDatabase(file("dados.mdb"));
    db::Transaction t(d);  // one sync to the disk instead of one per row
    for (const Cliente& c : kClientes)
      d->Execute("insert into clientes (cdcli, nmcli, cidade, tipo) values (?, ?, ?, ?)",
                 {c.cdcli, c.nmcli, c.cidade, c.tipo});
    d->Execute("insert into nf_dados (nfnr, serie, cdcli, total) values (10, '1', 2, 100.5), (11, '1', 2, 50), (12, '1', 3, 7)");
    t.Commit();
  }

  // The names of the rows, read forward from the current row.
  static QStringList Names(db::Recordset& rs) {
    QStringList out;
    while (!rs.Eof()) {
      out << rs["nmcli"].toString();
      rs.MoveNext();
    }
    return out;
  }

  // Customers of type C by name: the list a register window shows.
  db::Recordset ByName() { return d->OpenRecordset("select * from clientes where tipo = ? order by nmcli", {"C"}); }

  static ErrorKind KindOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const db::DbError& e) {
      return e.kind();
    }
    ADD_FAILURE() << "no DbError";
    return ErrorKind::Other;
  }
};

// --- the Jet pattern matcher ------------------------------------------------------------------

TEST(DbJetLike, Patterns) {
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"12345", "12345", true},     {"12345", "123", false},     {"12345", "123*", true},
      {"12345", "*45", true},       {"12345", "*3*", true},      {"", "*", true},
      {"", "", true},               {"a", "", false},            {"abc", "a?c", true},
      {"ac", "a?c", false},         {"a1c", "a#c", true},        {"abc", "a#c", false},
      {"ABC", "abc", true},         {"São Paulo", "SÃO*", true}, {"sao", "são", false},
      {"b", "[abc]", true},         {"d", "[abc]", false},       {"d", "[!abc]", true},
      {"a", "[!abc]", false},       {"M", "[a-z]", true},        {"5", "[!0-9]", false},
      {"x5", "x[0-9]", true},       {"a*b", "a[*]b", true},      {"axb", "a[*]b", false},
      {"a?b", "a[?]b", true},       {"a#b", "a[#]b", true},      {"a-b", "a[-]b", true},
      {"[x", "[x", true},           {"ab", "a[]b", true},        {"O'Brien", "O'*", true},
      {"100%", "100%", true},       {"1005", "100%", false},     {"a_c", "a_c", true},
      {"abc", "a_c", false},        {"aaa", "*a*a*a*", true},    {"aa", "*a*a*a*", false},
      {"abcabd", "*abd", true},     {"x", "?*", true},           {"", "?*", false},
      {"cdbarra", "*BARRA", true},  {"789", "###", true},        {"78", "###", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(db::JetLikeMatch(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.match)
        << c.value << " like " << c.pattern;
}

TEST_F(DbTest, JetLikeInSqlTakesThePatternAsAParameter) {
  auto rs = d->OpenRecordset("select nmcli from clientes where jetlike(cidade, ?) order by nmcli", {"s*"});
  EXPECT_EQ(Names(rs), QStringList({"Ana Lima", "Carla Reis", "Davi Melo"}));
  // A typed pattern is data: SQL's own wildcards and quotes in it mean nothing special.
  EXPECT_EQ(d->Scalar("select count(*) from clientes where jetlike(nmcli, ?)", {"%' or '1'='1"}).toInt(), 0);
  EXPECT_TRUE(d->Scalar("select jetlike(null, '*')").isNull());
}

TEST_F(DbTest, DigitosInSqlComparesDocumentsUnderAnyMask) {
  const struct {
    QVariant valor, esperado;
  } cases[] = {
      {QVariant(QString("529.982.247/25")), QVariant(QString("52998224725"))},
      {QVariant(QString("12.345.678/0001-95")), QVariant(QString("12345678000195"))},
      {QVariant(QString(" 1a2 ")), QVariant(QString("12"))},
      {QVariant(QString("0001")), QVariant(QString("0001"))},
      // No digits, or zeros only: no document, NULL, which equals nothing.
      {QVariant(QString("São Paulo")), QVariant()},
      {QVariant(QString("")), QVariant()},
      {QVariant(QString("000.000.000-00")), QVariant()},
      {QVariant(QString("0")), QVariant()},
      {QVariant(qlonglong(9007199254740993)), QVariant(QString("9007199254740993"))},
      {QVariant(), QVariant()},
  };
  for (const auto& c : cases) {
    const QVariant r = d->Scalar("select digitos(?)", {c.valor});
    EXPECT_EQ(r.isNull(), c.esperado.isNull()) << c.valor.toString().toStdString();
    if (!c.esperado.isNull()) {
      EXPECT_EQ(r.toString(), c.esperado.toString()) << c.valor.toString().toStdString();
    }
  }
  // A blank or zero key finds none of the parties stored without a document.
  d->Execute("insert into clientes (nmcli, tipo, cpf) values ('SEM', 'C', ''), ('ZEROS', 'C', '000.000.000-00')");
  for (const char* chave : {"", "00000000000", "000.000.000-00"})
    EXPECT_EQ(d->Scalar("select count(*) from clientes where digitos(cpf) = digitos(?)", {QString(chave)}).toInt(), 0)
        << chave;
}

// --- values through parameters ----------------------------------------------------------------

// The mark a reader keeps of what it concluded from the file: the same while nothing is
// written (reads, an open list), another after this connection's write, after another
// connection's commit (a workstation, here another thread's connection), and for another
// connection to the same file; a write rolled back moves it too, as nothing tells it apart.
TEST_F(DbTest, MarkMovesWithEveryCommitOfAnyConnection) {
  const QByteArray inicio = d->Marca();
  {
    auto rs = ByName();
    EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), int(std::size(kClientes)));
    EXPECT_EQ(d->Marca(), inicio);
  }
  EXPECT_EQ(d->Marca(), inicio);
  d->Execute("update clientes set cidade = 'SANTOS' where cdcli = 2");
  const QByteArray propria = d->Marca();
  EXPECT_NE(propria, inicio);
  std::thread([&] {
    db::OpenDatabase(file("dados.mdb"))->Execute("update clientes set cidade = 'CAMPINAS' where cdcli = 3");
  }).join();
  const QByteArray alheia = d->Marca();
  EXPECT_NE(alheia, propria);
  EXPECT_NE(alheia, inicio);
  d->BeginTrans();
  d->Execute("update clientes set cidade = 'JUNDIAI' where cdcli = 3");
  d->Rollback();
  EXPECT_NE(d->Marca(), alheia);
  QByteArray outra;
  std::thread([&] { outra = db::OpenDatabase(file("dados.mdb"))->Marca(); }).join();
  EXPECT_NE(outra, d->Marca());
}

TEST_F(DbTest, ApostrophesRoundTripThroughParameters) {
  const QStringList names = {"D'Ávila & Filhos", "x' or '1'='1", "O''Neil", "aspas \"duplas\""};
  for (const QString& n : names) d->Execute("insert into clientes (nmcli, tipo) values (?, 'C')", {n});
  for (const QString& n : names) {
    EXPECT_EQ(d->Scalar("select count(*) from clientes where nmcli = ?", {n}).toInt(), 1) << n.toStdString();
    auto rs = ByName();
    rs.FindFirst("nmcli = ?", {n});
    ASSERT_FALSE(rs.NoMatch()) << n.toStdString();
    EXPECT_EQ(rs["nmcli"].toString(), n);
  }
  auto rs = ByName();
  rs.FindFirst("jetlike(nmcli, ?)", {"D'Á*"});
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs["nmcli"].toString(), "D'Ávila & Filhos");
  EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), 6 + names.size());
}

TEST_F(DbTest, ExecuteReportsRowsAndRefusesWhatItCannotBind) {
  EXPECT_EQ(d->Execute("update clientes set limite = ? where tipo = ?", {1000.5, "C"}), 5);
  EXPECT_EQ(d->Scalar("select sum(limite) from clientes").toDouble(), 5002.5);
  EXPECT_EQ(KindOf([&] { d->Execute("delete from clientes; drop table clientes"); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(d->Execute("delete from clientes where cdcli = 99; -- nada"), 0);
  EXPECT_EQ(KindOf([&] { d->Execute("delete from clientes where cdcli = ?"); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), 6);
  EXPECT_EQ(KindOf([&] { d->Execute("select nada from clientes"); }), ErrorKind::NoSuchColumn);
  EXPECT_EQ(KindOf([&] { d->Execute("selec * from clientes"); }), ErrorKind::Syntax);
}

TEST_F(DbTest, DatesAreIsoText) {
  EXPECT_EQ(db::DateIso(QDate(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(db::DateTimeIso(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "2024-03-05 14:07:09");
  EXPECT_EQ(db::DateIso(QDate()), "");
  d->Execute("update clientes set dtcad = ? where cdcli = 1", {QDate(2023, 12, 31)});
  EXPECT_EQ(d->Scalar("select dtcad from clientes where cdcli = 1").toString(), "2023-12-31");
  auto rs = d->OpenRecordset("select * from clientes where dtcad >= ?", {QDate(2023, 1, 1)});
  EXPECT_EQ(rs.RecordCount(), 1);
}

// --- moving -----------------------------------------------------------------------------------

TEST_F(DbTest, MovesLikeDao) {
  auto rs = ByName();
  EXPECT_FALSE(rs.Bof());
  EXPECT_EQ(rs.RecordCount(), 5);  // exact before any move
  EXPECT_EQ(Names(rs), QStringList({"Ana Lima", "Bruno Dias", "Davi Melo", "Elza Nunes", "Zeca Borges"}));
  EXPECT_TRUE(rs.Eof());
  EXPECT_EQ(KindOf([&] { rs["nmcli"].toString(); }), ErrorKind::NoCurrentRecord);
  rs.MovePrevious();
  EXPECT_EQ(rs["nmcli"].toString(), "Zeca Borges");
  QStringList back;
  while (!rs.Bof()) {
    back << rs["nmcli"].toString();
    rs.MovePrevious();
  }
  EXPECT_EQ(back, QStringList({"Zeca Borges", "Elza Nunes", "Davi Melo", "Bruno Dias", "Ana Lima"}));
  EXPECT_FALSE(rs.Eof());
  rs.MoveLast();
  EXPECT_EQ(rs["NMCLI"].toString(), "Zeca Borges");  // names compare without regard to case
  rs.MoveFirst();
  EXPECT_EQ(rs["nmcli"].toString(), "Ana Lima");
  EXPECT_EQ(rs.RecordCount(), 5);

  auto empty = d->OpenRecordset("select * from clientes where tipo = 'X'");
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_EQ(empty.RecordCount(), 0);
  empty.MoveFirst();
  empty.MoveLast();
  EXPECT_TRUE(empty.Eof() && empty.Bof());
}

TEST_F(DbTest, FieldsByNameAndNulls) {
  auto rs = d->OpenRecordset("select cdcli, nmcli, limite, cdcli * 2 as dobro from clientes where cdcli = ?", {2});
  EXPECT_EQ(rs.FieldCount(), 4);
  EXPECT_EQ(rs.FieldName(3), "dobro");
  EXPECT_EQ(rs["CdCli"].toInt(), 2);
  EXPECT_EQ(rs["Dobro"].toLongLong(), 4);
  EXPECT_TRUE(rs["limite"].IsNull());
  EXPECT_EQ(rs["limite"].toString(), "");
  EXPECT_EQ(rs["limite"].toDouble(), 0.0);
  EXPECT_FALSE(rs["limite"].value().isValid());
  EXPECT_EQ(rs[1].toString(), "Ana Lima");
  EXPECT_EQ(KindOf([&] { rs["naoexiste"]; }), ErrorKind::NoSuchColumn);
  const QString name = QStringLiteral("nmcli");
  EXPECT_EQ(rs[name].toString(), "Ana Lima");
}

// --- finding ----------------------------------------------------------------------------------

// The same finds over record sets of every kind: the indexed single-table path, the same after
// a write (found by the general path), and a read-only join.
TEST_F(DbTest, FindFirstNextPreviousLastAndNoMatch) {
  const char* sources[] = {
      "select * from clientes where tipo = 'C' order by nmcli",
      "select c.*, (select count(*) from nf_dados n where n.cdcli = c.cdcli) as notas from clientes c "
      "where c.tipo = 'C' order by c.nmcli",
      "select c.nmcli, c.cidade, n.total from clientes c left join nf_dados n on n.nfnr = -1 "
      "where c.tipo = 'C' order by c.nmcli",
  };
  for (const char* sql : sources) {
    for (bool afterWrite : {false, true}) {
      SCOPED_TRACE(std::string(sql) + (afterWrite ? " (after a write)" : ""));
      auto rs = d->OpenRecordset(sql);
      if (afterWrite) d->Execute("update nf_dados set total = total");
      rs.FindFirst("cidade = ?", {"Campinas"});
      ASSERT_FALSE(rs.NoMatch());
      EXPECT_EQ(rs["nmcli"].toString(), "Bruno Dias");
      rs.FindNext("cidade = ?", {"Campinas"});
      ASSERT_FALSE(rs.NoMatch());
      EXPECT_EQ(rs["nmcli"].toString(), "Zeca Borges");
      rs.FindNext("cidade = ?", {"Campinas"});
      EXPECT_TRUE(rs.NoMatch());
      EXPECT_EQ(rs["nmcli"].toString(), "Zeca Borges");  // stays where it was
      rs.FindPrevious("cidade = ?", {"Campinas"});
      EXPECT_EQ(rs["nmcli"].toString(), "Bruno Dias");
      rs.FindLast("jetlike(cidade, ?)", {"*paulo"});
      EXPECT_EQ(rs["nmcli"].toString(), "Davi Melo");
      rs.FindFirst("nmcli = ?", {"Carla Reis"});  // type F: not in this list
      EXPECT_TRUE(rs.NoMatch());
      EXPECT_EQ(rs["nmcli"].toString(), "Davi Melo");
      // A found row is a place in the list: moving goes on from it.
      rs.FindFirst("nmcli >= ?", {"C"});
      EXPECT_EQ(rs["nmcli"].toString(), "Davi Melo");
      rs.MoveNext();
      EXPECT_EQ(rs["nmcli"].toString(), "Elza Nunes");
      rs.FindFirst("nmcli >= ?", {"C"});
      rs.MovePrevious();
      EXPECT_EQ(rs["nmcli"].toString(), "Bruno Dias");
    }
  }
}

TEST_F(DbTest, FindFirstUsesTheIndexOfTheCriteria) {
  auto plan = d->OpenRecordset("explain query plan select *, rowid from clientes where (tipo = 'C') and "
                               "(cidade = ?) order by nmcli, rowid limit 1", {"x"});
  QStringList details;
  while (!plan.Eof()) {
    details << plan["detail"].toString();
    plan.MoveNext();
  }
  EXPECT_TRUE(details.join('\n').contains("INDEX clientes_cidade")) << details.join('\n').toStdString();
}

// --- changing ---------------------------------------------------------------------------------

TEST_F(DbTest, AddNewEditUpdateDeleteAndRequery) {
  auto rs = ByName();
  rs.AddNew();
  rs["nmcli"] = "Beto Souza";
  rs["tipo"] = "C";
  rs["limite"] = 250.75;
  rs["cdcli"] = 40;
  rs.Update();
  EXPECT_EQ(rs["nmcli"].toString(), "Ana Lima");  // the current row stays
  rs.MoveLast();
  EXPECT_EQ(rs["nmcli"].toString(), "Beto Souza");  // added at the end until Requery
  EXPECT_EQ(rs.RecordCount(), 6);
  rs.Requery();
  EXPECT_EQ(Names(rs), QStringList({"Ana Lima", "Beto Souza", "Bruno Dias", "Davi Melo", "Elza Nunes",
                                    "Zeca Borges"}));

  rs.MoveFirst();
  rs.FindFirst("cdcli = ?", {40});
  rs.Edit();
  rs["nmcli"] = QString("Beto Souza Jr");
  EXPECT_EQ(rs["nmcli"].toString(), "Beto Souza Jr");  // the edit buffer shows the new value
  rs.Update();
  EXPECT_EQ(rs["nmcli"].toString(), "Beto Souza Jr");
  EXPECT_EQ(rs["limite"].toDouble(), 250.75);
  EXPECT_EQ(d->Scalar("select nmcli from clientes where cdcli = 40").toString(), "Beto Souza Jr");

  rs.Edit();
  rs["nmcli"] = "Nunca";
  rs.CancelUpdate();
  EXPECT_EQ(rs["nmcli"].toString(), "Beto Souza Jr");

  rs.Delete();
  EXPECT_EQ(KindOf([&] { rs["nmcli"].toString(); }), ErrorKind::RowDeleted);
  rs.MoveNext();
  EXPECT_EQ(rs["nmcli"].toString(), "Bruno Dias");
  rs.Requery();
  EXPECT_EQ(Names(rs), QStringList({"Ana Lima", "Bruno Dias", "Davi Melo", "Elza Nunes", "Zeca Borges"}));

  EXPECT_EQ(KindOf([&] { rs.Update(); }), ErrorKind::InvalidOperation);
  rs.MoveFirst();
  EXPECT_EQ(KindOf([&] { rs["nmcli"] = "sem Edit"; }), ErrorKind::InvalidOperation);
}

TEST_F(DbTest, DeletingEveryRowOfTheList) {
  auto rs = ByName();
  while (!rs.Eof()) {
    rs.Delete();
    rs.MoveNext();
  }
  EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), 1);  // the supplier stays
  rs.Requery();
  EXPECT_TRUE(rs.Eof() && rs.Bof());
}

// A row whose sort key changes while the list is walked is still visited once.
TEST_F(DbTest, EditingTheSortKeyInALoopVisitsEachRowOnce) {
  auto rs = ByName();
  QStringList seen;
  while (!rs.Eof()) {
    seen << rs["nmcli"].toString();
    rs.Edit();
    rs["nmcli"] = "ZZ " + rs["nmcli"].toString();
    rs.Update();
    rs.MoveNext();
  }
  EXPECT_EQ(seen, QStringList({"Ana Lima", "Bruno Dias", "Davi Melo", "Elza Nunes", "Zeca Borges"}));
  EXPECT_EQ(d->Scalar("select count(*) from clientes where nmcli like 'ZZ %'").toInt(), 5);
}

// Writes elsewhere set the open stream aside; the walk goes on by key, in the same order.
TEST_F(DbTest, WritingWhileWalkingKeepsTheOrder) {
  auto rs = ByName();
  QStringList seen;
  int n = 0;
  while (!rs.Eof()) {
    seen << rs["nmcli"].toString();
    d->Execute("insert into nf_dados (nfnr, cdcli) values (?, ?)", {100 + n++, rs["cdcli"].toInt()});
    rs.MoveNext();
  }
  EXPECT_EQ(seen, QStringList({"Ana Lima", "Bruno Dias", "Davi Melo", "Elza Nunes", "Zeca Borges"}));
}

// Which statements give an updatable list; every kind counts and walks its rows alike.
TEST_F(DbTest, UpdatableOnlyOverOneTable) {
  struct Case {
    const char* sql;
    bool updatable;
  };
  const Case cases[] = {
      {"select * from clientes", true},
      {"select * from clientes c where c.tipo = 'C'", true},
      {"SELECT * FROM [clientes] AS c ORDER BY nmcli DESC;", true},
      {"select cdcli, nmcli from main.clientes", true},
      {"select * from clientes order by nmcli limit 2", true},
      {"select (select max(nfnr) from nf_dados) as ult, * from clientes", true},
      {"select distinct cidade from clientes", false},
      {"select count(*) from clientes", false},
      {"select tipo, count(*) from clientes group by tipo", false},
      {"select * from clientes, nf_dados", false},
      {"select * from clientes c join nf_dados n on n.cdcli = c.cdcli", false},
      {"select * from (select * from clientes)", false},
      {"select cdcli from clientes union select cdcli from nf_dados", false},
      {"select * from vclientes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto rs = d->OpenRecordset(c.sql);
    EXPECT_EQ(rs.Updatable(), c.updatable);
    const int expected = d->Scalar(QString("select count(*) from (%1)").arg(QString(c.sql).remove(';'))).toInt();
    EXPECT_EQ(rs.RecordCount(), expected);
    int walked = 0;
    for (; !rs.Eof(); rs.MoveNext()) ++walked;
    EXPECT_EQ(walked, expected);
  }
}

// A column added by a schema step while a "select *" list is open: keys and fields stay right.
TEST_F(DbTest, AColumnAddedUnderAnOpenList) {
  auto rs = ByName();
  rs.FindFirst("cdcli = ?", {3});
  EXPECT_EQ(rs.FieldCount(), 8);
  EXPECT_TRUE(d->EnsureSchema("select obs from clientes", {"alter table clientes add column obs text"}));
  rs.MoveNext();
  EXPECT_EQ(rs["nmcli"].toString(), "Davi Melo");
  rs.Edit();
  rs["nmcli"] = "Davi Melo Filho";
  rs.Update();
  EXPECT_EQ(d->Scalar("select nmcli from clientes where cdcli = 5").toString(), "Davi Melo Filho");
  rs.Requery();
  EXPECT_EQ(rs.FieldCount(), 9);
  rs.FindFirst("cdcli = ?", {3});
  EXPECT_EQ(rs["nmcli"].toString(), "Bruno Dias");
  EXPECT_TRUE(rs["obs"].IsNull());
}

// A row that is gone when the list comes to it (rolled back, or deleted elsewhere) drops out.
TEST_F(DbTest, RowsGoneFromUnderTheListDropOut) {
  auto rs = ByName();
  d->BeginTrans();
  rs.AddNew();
  rs["nmcli"] = "Temporário";
  rs.Update();
  d->Rollback();
  rs.MoveLast();
  EXPECT_EQ(rs["nmcli"].toString(), "Zeca Borges");
  EXPECT_EQ(rs.RecordCount(), 5);
}

TEST_F(DbTest, ReadOnlyRecordsetsAndFields) {
  auto join = d->OpenRecordset("select c.nmcli, sum(n.total) as total from clientes c join nf_dados n "
                               "on n.cdcli = c.cdcli group by c.nmcli order by c.nmcli");
  EXPECT_FALSE(join.Updatable());
  EXPECT_EQ(join.RecordCount(), 2);
  EXPECT_EQ(join["total"].toDouble(), 150.5);
  EXPECT_EQ(KindOf([&] { join.Edit(); }), ErrorKind::ReadOnly);
  EXPECT_EQ(KindOf([&] { join.AddNew(); }), ErrorKind::ReadOnly);

  auto rs = d->OpenRecordset("select cdcli, upper(nmcli) as nome from clientes order by cdcli");
  EXPECT_TRUE(rs.Updatable());
  rs.Edit();
  EXPECT_EQ(KindOf([&] { rs["nome"] = "x"; }), ErrorKind::ReadOnly);
}

TEST_F(DbTest, FieldToFieldCopiesTheValue) {
  auto from = d->OpenRecordset("select * from clientes where cdcli = 2");
  auto to = d->OpenRecordset("select * from clientes where cdcli = 1");
  to.Edit();
  to["cidade"] = from["cidade"];
  to.Update();
  EXPECT_EQ(d->Scalar("select cidade from clientes where cdcli = 1").toString(), "São Paulo");
  EXPECT_EQ(from["cidade"].toString(), "São Paulo");
}

// --- text comparison --------------------------------------------------------------------------

TEST_F(DbTest, CaseAndAccentInsensitiveComparison) {
  auto rs = d->OpenRecordset("select * from clientes order by cdcli");
  rs.FindFirst("cidade = ?", {"SÃO PAULO"});  // PTBR: case and accents ignored
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs["cidade"].toString(), "São Paulo");
  rs.FindNext("cidade = ?", {"SÃO PAULO"});
  ASSERT_FALSE(rs.NoMatch());
  EXPECT_EQ(rs["cidade"].toString(), "sao paulo");
  EXPECT_EQ(d->Scalar("select count(*) from clientes where cidade = ?", {"agua boa"}).toInt(), 1);
  EXPECT_EQ(d->Scalar("select count(*) from clientes where nmcli = ?", {"ANA LIMA"}).toInt(), 1);  // NOCASE

  auto order = d->OpenRecordset("select cidade from clientes where tipo = 'C' order by cidade, cdcli");
  QStringList cities;
  while (!order.Eof()) {
    cities << order["cidade"].toString();
    order.MoveNext();
  }
  EXPECT_EQ(cities, QStringList({"Água Boa", "Campinas", "Campinas", "São Paulo", "sao paulo"}));
}

// --- Jet functions ----------------------------------------------------------------------------

TEST_F(DbTest, JetFunctions) {
  struct Case {
    const char* expr;
    const char* expected;  // as text; "NULL" for null
  };
  const Case cases[] = {
      {"val('12abc')", "12"},        {"val(' 1 2.5x')", "12.5"},    {"val('&HFF')", "255"},
      {"val('abc')", "0"},           {"val('-1.5e2')", "-150"},     {"val(null)", "NULL"},
      {"mid('abcdef', 2, 3)", "bcd"}, {"mid('abcdef', 3)", "cdef"}, {"mid('abc', 5)", ""},
      {"left('abcdef', 2)", "ab"},   {"Right('abcdef', 2)", "ef"},  {"LEFT('ab', 5)", "ab"},
      {"ucase('ação')", "AÇÃO"},     {"lcase('AÇÃO')", "ação"},     {"len('ação')", "4"},
      {"len(null)", "NULL"},         {"iif(1 > 2, 'a', 'b')", "b"}, {"nz(null, 'x')", "x"},
      {"nz(null)", ""},              {"nz(3, 'x')", "3"},           {"int(-2.5)", "-3"},
      {"int(2.7)", "2"},             {"cdbl('1,5')", "1.5"},        {"cdbl('1.234,56')", "1234.56"},
      {"cdbl(2)", "2"},              {"instr('Nordelix', 'DEL')", "4"}, {"instr(5, 'abcabc', 'b')", "5"},
      {"instr('abc', 'x')", "0"},    {"trim('  a b  ')", "a b"},    {"ltrim('  a ')", "a "},
      {"rtrim(' a  ')", " a"},       {"jetlike('ABC', 'a*')", "1"},
  };
  for (const Case& c : cases) {
    const QVariant v = d->Scalar(QString("select ") + c.expr);
    EXPECT_EQ(v.isNull() ? QString("NULL") : v.toString(), QString::fromUtf8(c.expected)) << c.expr;
  }
  // Left( and Right( as functions, next to LEFT JOIN.
  auto rs = d->OpenRecordset("select left(c.nmcli, 3) as ini from clientes c left join nf_dados n on "
                             "n.cdcli = c.cdcli where c.cdcli = 3");
  EXPECT_EQ(rs["ini"].toString(), "Bru");
  EXPECT_EQ(KindOf([&] { d->Scalar("select mid('abc', 0)"); }), ErrorKind::Other);
}

// --- transactions -----------------------------------------------------------------------------

TEST_F(DbTest, Transactions) {
  auto count = [&] { return d->Scalar("select count(*) from nf_dados").toInt(); };
  d->BeginTrans();
  d->Execute("insert into nf_dados (nfnr) values (1)");
  d->Rollback();
  EXPECT_EQ(count(), 3);

  d->BeginTrans();
  d->Execute("insert into nf_dados (nfnr) values (1)");
  d->BeginTrans();
  d->Execute("insert into nf_dados (nfnr) values (2)");
  d->Rollback();
  d->CommitTrans();
  EXPECT_EQ(count(), 4);
  EXPECT_EQ(d->Scalar("select count(*) from nf_dados where nfnr = 2").toInt(), 0);

  {
    db::Transaction t(d);
    d->Execute("insert into nf_dados (nfnr) values (3)");
  }
  EXPECT_EQ(count(), 4);
  {
    db::Transaction t(d);
    d->Execute("insert into nf_dados (nfnr) values (3)");
    t.Commit();
  }
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(KindOf([&] { d->CommitTrans(); }), ErrorKind::InvalidOperation);
}

// --- schema probe -----------------------------------------------------------------------------

TEST_F(DbTest, EnsureSchemaActsOnlyOnAMissingTableOrColumn) {
  const QStringList createTable = {"create table tabncmelc (tipo text, texto text)",
                                   "create index tabncmelc_tipo on tabncmelc (tipo)"};
  EXPECT_TRUE(d->EnsureSchema("select * from tabncmelc", createTable));
  EXPECT_FALSE(d->EnsureSchema("select * from tabncmelc", createTable));
  EXPECT_TRUE(d->EnsureSchema("select cstpis from clientes", {"alter table clientes add column cstpis text"}));
  EXPECT_FALSE(d->EnsureSchema("select cstpis from clientes", {"alter table clientes add column cstpis text"}));
  d->Execute("update clientes set cstpis = '01'");

  const QStringList marker = {"create table marcador (x)"};
  auto markerExists = [&] {
    return d->Scalar("select count(*) from sqlite_master where name = 'marcador'").toInt() == 1;
  };
  EXPECT_EQ(KindOf([&] { d->EnsureSchema("selec * from tabela_nova", marker); }), ErrorKind::Syntax);
  EXPECT_FALSE(markerExists());

  // Another workstation holds the file: the probe fails with a lock, and nothing is created.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file("dados.mdb").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
  d->setBusyTimeout(50);
  EXPECT_EQ(KindOf([&] { d->EnsureSchema("select cdcli from clientes", marker); }), ErrorKind::Locked);
  EXPECT_EQ(KindOf([&] { d->EnsureSchema("select * from tabela_nova", marker); }), ErrorKind::Locked);
  sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_FALSE(markerExists());
}

// The columns later releases added to the data file, as they are missing from an older one.
struct ColunasPosteriores {
  const char* tabela;
  QStringList colunas;
};
const ColunasPosteriores kColunasPosteriores[] = {
    {"produtos", {"natrec"}},
    {"clientes", {"ativprod"}},
    {"nf_controle", {"estacao"}},
    {"entrada", {"Nrnf", "custoant"}},
    {"empresa", {"nmcont", "cpfcont", "crc", "ruacont", "nrcont", "compl", "bairrocont", "cepcont", "cidadecont",
                 "ufcont", "cdcidcont", "fonecont", "email", "cnpjcont"}},
    {"IndIbt", {"orig", "Pestado", "Pmun", "Pfederal", "Pimportado"}},
    {"nf_dados", {"indintermed", "cnpjintermed", "idintermed"}},
    {"nf_corpo", {"nrop", "bcfrete", "bcout", "picmsst", "pfcpst", "vfcpst"}},
};

// A data file as an older release left it: the shipped one without the later columns, made
// older through SQLite itself, so that this program's opening adds nothing meanwhile.
void CriaDadosAnterior(const QString& dados) {
  ASSERT_TRUE(schema::CreateIfMissing("dados.mdb", dados));
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(dados.toUtf8().constData(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "pragma synchronous = off; begin", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const auto& t : kColunasPosteriores)
    for (const QString& c : t.colunas) {
      const QString sql = QStringLiteral("alter table %1 drop column %2").arg(t.tabela, c);
      if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // An index over the column goes with it.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, "select name from sqlite_master where type = 'index' and tbl_name = ?1 collate nocase",
                           -1, &s, nullptr);
        const QByteArray tabela(t.tabela);
        sqlite3_bind_text(s, 1, tabela.constData(), -1, SQLITE_TRANSIENT);
        QStringList indices;
        while (sqlite3_step(s) == SQLITE_ROW) indices << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const QString& i : indices) sqlite3_exec(h, ("drop index " + i).toUtf8().constData(), nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
      }
    }
  ASSERT_EQ(sqlite3_exec(h, "insert into produtos (cdbarra) values ('P1'); "
                            "insert into empresa (nmemp, cpf) values ('NORDELIX DEMO', '24681357000140'); commit",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(h);
}

// Whether the file's table has the column, read through the connection (a read of the schema,
// which adds nothing).
bool TemColuna(db::Database& d, const QString& tabela, const QString& coluna) {
  return d.Scalar("select count(*) from pragma_table_info(?) where name = ? collate nocase", {tabela, coluna}).toInt() ==
         1;
}

// The wait for a held file made long for a scope (restored after it): an opening that waited
// for another workstation holding the file until released would take all of it, so "well under
// half of it" tells a wait from none whatever the load.
struct EsperaLonga {
  const int antes = db::EsperaPadrao();
  EsperaLonga() { db::DefineEsperaPadrao(30000); }
  ~EsperaLonga() { db::DefineEsperaPadrao(antes); }
};

// A data file made before later columns (the revenue nature, the activity, the claim's
// workstation, the wide invoice number, the accountant, the IBPT rates, the intermediary of an
// invoice) gets each one when it is
// opened, as the shipped schema defines it, whatever window or route then writes it.
TEST_F(DbTest, AnOlderDataFileGetsTheColumnsTheProgramWritesWhenOpened) {
  QTemporaryDir dir;
  const QString dados = dir.filePath("dados.mdb");
  CriaDadosAnterior(dados);
  const auto& antigas = kColunasPosteriores;
  {
    // A file without one of the tables still opens.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(dados.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "drop table nf_controle", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
  }
  const QString outro = dir.filePath("copia.mdb");
  ASSERT_TRUE(QFile::copy(dados, outro));

  // Opened while another workstation holds the file (in the middle of its commit): the opening
  // does not wait for it, and the same connection's next opening adds the columns.
  db::DatabasePtr aberta;
  {
    sqlite3* outraEstacao = nullptr;
    ASSERT_EQ(sqlite3_open(dados.toUtf8().constData(), &outraEstacao), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outraEstacao, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    const EsperaLonga espera;
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_NO_THROW(aberta = db::OpenDatabase(dados));
    EXPECT_LT(relogio.elapsed(), db::EsperaPadrao() / 2);
    sqlite3_exec(outraEstacao, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(outraEstacao);
  }
  {
    auto d = db::OpenDatabase(dados);
    EXPECT_EQ(d, aberta);
    aberta.reset();
    for (const auto& t : antigas) {
      if (QString(t.tabela) == "nf_controle") continue;
      for (const QString& c : t.colunas)
        EXPECT_NO_THROW(d->Scalar(QStringLiteral("select %1 from %2 where 0").arg(c, t.tabela))) << t.tabela << "." << c.toStdString();
    }
    EXPECT_EQ(KindOf([&] { d->Scalar("select estacao from nf_controle"); }), ErrorKind::NoSuchTable);
    EXPECT_FALSE(schema::AddLaterColumns(*d));
    // As the shipped schema defines them: the revenue nature compares without regard to case.
    d->Execute("insert into produtos (cdbarra, natrec) values ('X', 'abc')");
    EXPECT_EQ(d->Scalar("select count(*) from produtos where natrec = 'ABC'").toInt(), 1);
  }
  // Reopened, nothing is left to add, and the table another workstation creates later gets its column then.
  {
    auto d = db::OpenDatabase(dados);
    d->Execute("create table nf_controle (serie TEXT, nfnr TEXT)");
  }
  EXPECT_NO_THROW(db::OpenDatabase(dados)->Scalar("select estacao from nf_controle where 0"));
  // Only the data file: another file of the same layout is not this program's dados.mdb.
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(outro)->Scalar("select natrec from produtos"); }), ErrorKind::NoSuchColumn);
  // A source opened only to be read is never changed.
  const QString fonte = dir.filePath("fonte/dados.mdb");
  QDir().mkpath(dir.filePath("fonte"));
  ASSERT_TRUE(QFile::copy(outro, fonte));
  EXPECT_EQ(KindOf([&] { db::OpenSource(fonte)->Scalar("select natrec from produtos"); }), ErrorKind::NoSuchColumn);
}

// --- an older data file on the day a business upgrades -------------------------------------------

// Another workstation, a process of its own, reading the file: it holds a read until it is told
// to go (Larga), then for `ms` milliseconds more, and ends.
struct OutraEstacaoLendo {
  pid_t pid = -1;
  int aviso = -1;

  OutraEstacaoLendo(const QString& arquivo, int ms) {
    int pronta[2], vai[2];
    if (pipe(pronta) != 0 || pipe(vai) != 0) return;
    const QByteArray caminho = arquivo.toUtf8();
    pid = fork();
    if (pid == 0) {
      close(pronta[0]);
      close(vai[1]);
      sqlite3* h = nullptr;
      sqlite3_stmt* s = nullptr;
      const bool lendo = sqlite3_open(caminho.constData(), &h) == SQLITE_OK &&
                         sqlite3_prepare_v2(h, "select * from sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
                         sqlite3_step(s) == SQLITE_ROW;
      char sinal = lendo ? 'L' : 'F';
      (void)!write(pronta[1], &sinal, 1);
      (void)!read(vai[0], &sinal, 1);
      usleep(useconds_t(ms) * 1000);
      _exit(lendo ? 0 : 1);  // its lock goes with it
    }
    close(pronta[1]);
    close(vai[0]);
    aviso = vai[1];
    char sinal = 0;
    if (pid < 0 || read(pronta[0], &sinal, 1) != 1 || sinal != 'L') pid = -1;
    close(pronta[0]);
  }
  ~OutraEstacaoLendo() {
    if (aviso >= 0) close(aviso);  // a child still there goes
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  OutraEstacaoLendo(const OutraEstacaoLendo&) = delete;
  OutraEstacaoLendo& operator=(const OutraEstacaoLendo&) = delete;

  void Larga() {
    close(aviso);
    aviso = -1;
  }
};

bool TerminouBem(pid_t pid) {
  int estado = 0;
  return waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// The upgrade day: another workstation is reading an older data file when this one opens it.
// The opening does not wait (a file being read cannot take a column), and the connection is
// kept, as a window keeps it with its lists open: whatever the clerk then saves that needs a
// later column finds it there, saved while the other still reads (waiting for it as any save
// does) or after it let go.
TEST_F(DbTest, AConnectionOpenedWhileAnotherWorkstationReadsAnOlderFileSavesWhatNeedsTheLaterColumns) {
  using Grava = std::function<void(db::Database&, db::Recordset& produtos, db::Recordset& empresa)>;
  const struct {
    const char* nome;
    Grava grava;
    const char* confere;  // a read of what was saved
    const char* esperado;
    bool lista = false;   // saved through a list opened before
  } casos[] = {
      {"produto novo na lista aberta",
       [](db::Database&, db::Recordset& p, db::Recordset&) {
         p.AddNew();
         p["cdbarra"] = "P2";
         p["natrec"] = "101";
         p.Update();
       },
       "select natrec from produtos where cdbarra = 'P2'", "101", true},
      {"produto alterado na lista aberta",
       [](db::Database&, db::Recordset& p, db::Recordset&) {
         p.FindFirst("cdbarra = ?", {"P1"});
         p.Edit();
         EXPECT_TRUE(p["natrec"].IsNull());
         p["natrec"] = "102";
         p.Update();
       },
       "select natrec from produtos where cdbarra = 'P1'", "102", true},
      {"contador na lista da empresa",
       [](db::Database&, db::Recordset&, db::Recordset& e) {
         e.Edit();
         e["nmcont"] = "MARIA CONTADORA";
         e["crc"] = "1SP123456";
         e.Update();
       },
       "select nmcont || '/' || crc from empresa", "MARIA CONTADORA/1SP123456", true},
      {"inclusão por instrução",
       [](db::Database& d, db::Recordset&, db::Recordset&) {
         d.Execute("insert into produtos (cdbarra, natrec) values (?, ?)", {"P3", "103"});
       },
       "select natrec from produtos where cdbarra = 'P3'", "103"},
      {"alteração por instrução",
       [](db::Database& d, db::Recordset&, db::Recordset&) {
         d.Execute("update produtos set natrec = ? where cdbarra = 'P1'", {"104"});
       },
       "select natrec from produtos where cdbarra = 'P1'", "104"},
      {"transação, a primeira desfeita",
       [](db::Database& d, db::Recordset&, db::Recordset&) {
         {
           db::Transaction t(d.shared_from_this());
           d.Execute("update produtos set natrec = '999' where cdbarra = 'P1'");
         }  // given up: the column goes with it, and the next save adds it again
         db::Repete(d.shared_from_this(), [&] {
           db::Transaction t(d.shared_from_this());
           d.Execute("insert into produtos (cdbarra, natrec) values ('P5', '105')");
           d.Execute("update clientes set ativprod = 'S'");
           t.Commit();
         });
       },
       "select group_concat(ifnull(natrec, '-'), ',') from produtos", "-,105"},
      {"leitura", [](db::Database& d, db::Recordset&, db::Recordset&) { d.Scalar("select natrec from produtos"); },
       "select count(*) from produtos where natrec is null", "1"},
  };
  const QString modelo = file("anterior.mdb");
  CriaDadosAnterior(modelo);
  for (const auto& caso : casos)
    for (const bool durante : {true, false}) {
      // A statement meets the column the same way whenever it runs; a list opened before may
      // have to take it.
      if (!durante && !caso.lista) continue;
      SCOPED_TRACE(std::string(caso.nome) + (durante ? ", enquanto a outra lê" : ", depois que a outra largou"));
      QTemporaryDir pasta;
      const QString dados = pasta.filePath("dados.mdb");
      ASSERT_TRUE(QFile::copy(modelo, dados));
      OutraEstacaoLendo outra(dados, 120);
      ASSERT_GT(outra.pid, 0);
      const EsperaLonga espera;
      QElapsedTimer relogio;
      relogio.start();
      db::DatabasePtr d = db::OpenDatabase(dados);
      EXPECT_LT(relogio.elapsed(), db::EsperaPadrao() / 2) << "a abertura esperou pela outra estação";
      EXPECT_FALSE(TemColuna(*d, "produtos", "natrec"));
      auto produtos = d->OpenRecordset("select * from produtos order by cdbarra");
      auto empresa = d->OpenRecordset("select * from empresa");
      outra.Larga();
      if (!durante) {
        EXPECT_TRUE(TerminouBem(outra.pid));
        outra.pid = -1;
      }
      try {
        caso.grava(*d, produtos, empresa);
      } catch (const db::DbError& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(d->Scalar(caso.confere).toString(), caso.esperado);
      if (durante) {
        EXPECT_TRUE(TerminouBem(outra.pid));
        outra.pid = -1;
      }
      for (const auto& t : kColunasPosteriores)
        for (const QString& c : t.colunas)
          EXPECT_TRUE(TemColuna(*d, t.tabela, c)) << t.tabela << "." << c.toStdString();
    }
}

// Several workstations saving back to back on an older data file that one more keeps reading
// in short bursts, as when they all start together after the upgrade: each keeps its connection
// (one opens the file again for every save), and no save is refused for a missing column.
TEST_F(DbTest, WorkstationsSavingOnAnOlderFileAnotherKeepsReadingAreNeverRefused) {
  const QString dados = file("antigo/dados.mdb");
  ASSERT_TRUE(QDir().mkpath(file("antigo")));
  CriaDadosAnterior(dados);
  const QByteArray caminho = dados.toUtf8();
  const QByteArray largada = file("largada").toUtf8();
  const pid_t leitora = fork();
  ASSERT_GE(leitora, 0);
  if (leitora == 0) {
    while (access(largada.constData(), F_OK) != 0) usleep(100);
    sqlite3* h = nullptr;
    sqlite3_open(caminho.constData(), &h);
    for (int vez = 0; vez < 6; ++vez) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(h, "select * from sqlite_master", -1, &s, nullptr) == SQLITE_OK) sqlite3_step(s);
      usleep(180000);
      sqlite3_finalize(s);
      usleep(15000);
    }
    _exit(0);
  }
  constexpr int kEstacoes = 4, kGravacoes = 8;
  std::vector<pid_t> estacoes;
  for (int e = 0; e < kEstacoes; ++e) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      while (access(largada.constData(), F_OK) != 0) usleep(100);
      usleep(useconds_t(5000 + 20000 * e));  // the reader holds the file first
      int recusas = 0;
      db::DatabasePtr mantida;
      for (int g = 0; g < kGravacoes; ++g) {
        try {
          db::DatabasePtr d = e == 0 || !mantida ? db::OpenDatabase(dados) : mantida;
          if (e != 0) mantida = d;
          db::Repete(d, [&] {
            auto rs = d->OpenRecordset("select * from produtos where cdbarra = ?", {"X"});
            rs.AddNew();
            rs["cdbarra"] = QStringLiteral("E%1-%2").arg(e).arg(g);
            rs["natrec"] = QStringLiteral("%1").arg(100 + g);
            rs.Update();
          });
        } catch (const db::DbError& erro) {
          std::fprintf(stderr, "estação %d, gravação %d: %s\n", e, g, erro.what());
          ++recusas;
        }
      }
      _exit(recusas);
    }
    estacoes.push_back(pid);
  }
  QFile(QString::fromUtf8(largada)).open(QIODevice::WriteOnly);
  for (int e = 0; e < kEstacoes; ++e) {
    int estado = 0;
    ASSERT_EQ(waitpid(estacoes[e], &estado, 0), estacoes[e]);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "gravações recusadas pela estação " << e;
  }
  EXPECT_TRUE(TerminouBem(leitora));
  auto d = db::OpenDatabase(dados);
  EXPECT_EQ(d->Scalar("select count(*) from produtos where natrec is not null").toInt(), kEstacoes * kGravacoes);
  EXPECT_EQ(d->Scalar("pragma integrity_check").toString(), "ok");
}

// An older file put in place of the data file under a running workstation, as a restore or a
// copy from another machine does, is another file: the next opening looks at it, and a save
// that meets a missing column adds it even when the copy went into the same file.
TEST_F(DbTest, AnOlderFilePutInPlaceUnderARunningWorkstationGetsTheLaterColumns) {
  const QString dados = file("loja/dados.mdb");
  ASSERT_TRUE(QDir().mkpath(file("loja")));
  ASSERT_TRUE(QDir().mkpath(file("copia")));
  const QString anterior = file("copia/dados.mdb");
  CriaDadosAnterior(anterior);
  ASSERT_TRUE(schema::CreateIfMissing("dados.mdb", dados));
  {
    auto d = db::OpenDatabase(dados);
    d->Execute("insert into produtos (cdbarra, natrec) values ('A', '101')");
  }
  // Restored: a whole file renamed into place, as the restore writes it.
  ASSERT_TRUE(QFile::copy(anterior, dados + ".novo"));
  ASSERT_EQ(::rename(QFile::encodeName(dados + ".novo").constData(), QFile::encodeName(dados).constData()), 0);
  {
    auto d = db::OpenDatabase(dados);
    EXPECT_TRUE(TemColuna(*d, "produtos", "natrec")) << "a abertura não olhou o arquivo restaurado";
    EXPECT_TRUE(TemColuna(*d, "empresa", "cnpjcont"));
  }
  // Copied over the file itself by another program: the same file on the disk.
  {
    const pid_t copia = fork();
    ASSERT_GE(copia, 0);
    if (copia == 0) {
      QFile de(anterior), para(dados);
      const bool ok = de.open(QIODevice::ReadOnly) && para.open(QIODevice::ReadWrite | QIODevice::Truncate) &&
                      para.write(de.readAll()) == de.size();
      _exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(TerminouBem(copia));
  }
  auto d = db::OpenDatabase(dados);
  EXPECT_NO_THROW(d->Execute("insert into produtos (cdbarra, natrec) values ('B', '102')"));
  auto rs = d->OpenRecordset("select * from empresa");
  EXPECT_NO_THROW({
    rs.Edit();
    rs["cnpjcont"] = "12345678000195";
    rs.Update();
  });
  EXPECT_EQ(d->Scalar("select natrec from produtos where cdbarra = 'B'").toString(), "102");
  EXPECT_EQ(d->Scalar("select cnpjcont from empresa").toString(), "12345678000195");
}

// A file system of its own of `kb` kilobytes mounted over `pasta` while this lives, in a mount
// namespace of this thread and the processes it starts (nothing of it is seen outside). Mounting
// needs root, as the tests have in CI.
class DiscoPequeno {
public:
  DiscoPequeno(const QString& pasta, int kb) : pasta_(QFile::encodeName(pasta)) {
    if (geteuid() != 0) return;
    static const bool separado = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)separado;  // without a namespace of its own the mount is undone all the same below
    const QByteArray opcoes = "size=" + QByteArray::number(kb) + "k";
    montado_ = mount("tmpfs", pasta_.constData(), "tmpfs", 0, opcoes.constData()) == 0;
  }
  ~DiscoPequeno() {
    if (montado_) umount2(pasta_.constData(), MNT_DETACH);
  }
  DiscoPequeno(const DiscoPequeno&) = delete;
  DiscoPequeno& operator=(const DiscoPequeno&) = delete;
  bool montado() const { return montado_; }

  // Writes the file until the disk has no room left for a single byte.
  bool Enche(const QString& nome) const {
    const int fd = ::open((pasta_ + '/' + QFile::encodeName(nome)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const QByteArray bloco(65536, 'x');
    for (qsizetype tamanho = bloco.size(); tamanho > 0; tamanho /= 2)
      while (::write(fd, bloco.constData(), size_t(tamanho)) == tamanho) {
      }
    const bool cheio = errno == ENOSPC;
    ::close(fd);
    return cheio;
  }

private:
  QByteArray pasta_;
  bool montado_ = false;
};

// An older data file on a disk with no room left: the workstations still log in and read, and a
// save that needs a later column, or any other, is refused saying in Portuguese that the disk of
// the data folder is full and nothing was saved. Once there is room, the same connection saves.
TEST_F(DbTest, AnOlderDataFileOnAFullDiskOpensAndASaveSaysTheDiskIsFull) {
  QTemporaryDir fora;
  const QString anterior = fora.filePath("dados.mdb");
  CriaDadosAnterior(anterior);
  ASSERT_TRUE(QDir().mkpath(file("disco")));
  DiscoPequeno disco(file("disco"), 4096);
  if (!disco.montado()) GTEST_SKIP() << "montar um sistema de arquivos pede root";
  const QString dados = file("disco/dados.mdb");
  ASSERT_TRUE(QFile::copy(anterior, dados));
  ASSERT_TRUE(disco.Enche("enchimento"));
  const QByteArray antes = [&] {
    QFile f(dados);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();

  // Another workstation logs in, a process of its own: it opens the file, reads, and its save
  // is refused with the message.
  int saida[2];
  ASSERT_EQ(pipe(saida), 0);
  const pid_t outra = fork();
  ASSERT_GE(outra, 0);
  if (outra == 0) {
    close(saida[0]);
    QByteArray relato;
    try {
      auto d = db::OpenDatabase(dados);
      relato = "leu " + QByteArray::number(d->Scalar("select count(*) from produtos").toInt()) + "|";
      d->Execute("update produtos set natrec = '101'");
      relato += "gravou";
    } catch (const db::DbError& e) {
      relato += e.what();
    }
    (void)!write(saida[1], relato.constData(), size_t(relato.size()));
    _exit(0);
  }
  close(saida[1]);
  QByteArray relato;
  char pedaco[512];
  for (ssize_t n; (n = read(saida[0], pedaco, sizeof pedaco)) > 0;) relato.append(pedaco, n);
  close(saida[0]);
  EXPECT_TRUE(TerminouBem(outra));
  EXPECT_TRUE(relato.startsWith("leu 1|O disco da pasta de dados está cheio")) << relato.constData();

  db::DatabasePtr d;
  ASSERT_NO_THROW(d = db::OpenDatabase(dados));
  EXPECT_EQ(d->Scalar("select count(*) from produtos").toInt(), 1);
  EXPECT_FALSE(TemColuna(*d, "produtos", "natrec"));
  auto produtos = d->OpenRecordset("select * from produtos");
  auto empresa = d->OpenRecordset("select * from empresa");
  const struct {
    const char* nome;
    std::function<void()> grava;
  } gravacoes[] = {
      {"inclusão com a coluna nova", [&] { d->Execute("insert into produtos (cdbarra, natrec) values ('P2', '102')"); }},
      {"produto novo na lista",
       [&] {
         produtos.AddNew();
         produtos["cdbarra"] = "P3";
         produtos["natrec"] = "103";
         produtos.Update();
       }},
      {"contador na lista da empresa",
       [&] {
         empresa.Edit();
         empresa["nmcont"] = "MARIA CONTADORA";
         empresa.Update();
       }},
      {"transação",
       [&] {
         db::Transaction t(d);
         d->Execute("update produtos set natrec = '104'");
         t.Commit();
       }},
      {"gravação sem coluna nova", [&] { d->Execute("update produtos set dspro = 'PARAFUSO'"); }},
  };
  for (const auto& g : gravacoes) {
    SCOPED_TRACE(g.nome);
    try {
      g.grava();
      ADD_FAILURE() << "gravou num disco cheio";
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DiskFull) << e.what();
      EXPECT_TRUE(e.message().startsWith("O disco da pasta de dados está cheio: nada foi gravado")) << e.what();
      EXPECT_FALSE(e.message().contains("disk")) << e.what();
    }
    produtos.CancelUpdate();
    empresa.CancelUpdate();
  }
  EXPECT_EQ(d->Scalar("select count(*) from produtos").toInt(), 1);
  QFile f(dados);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == antes) << "o arquivo mudou num disco cheio";
  f.close();

  // Room again: the same connection and its lists save what needs the columns.
  ASSERT_TRUE(QFile::remove(file("disco/enchimento")));
  EXPECT_NO_THROW(d->Execute("insert into produtos (cdbarra, natrec) values ('P2', '102')"));
  EXPECT_NO_THROW({
    empresa.Edit();
    empresa["nmcont"] = "MARIA CONTADORA";
    empresa.Update();
  });
  EXPECT_EQ(d->Scalar("select natrec from produtos where cdbarra = 'P2'").toString(), "102");
  EXPECT_EQ(d->Scalar("select nmcont from empresa").toString(), "MARIA CONTADORA");
  EXPECT_EQ(d->Scalar("pragma integrity_check").toString(), "ok");
  d.reset();
  produtos.Close();
  empresa.Close();
}

// A statement whose wait for another workstation was given up (as the opening's steps give up
// without waiting, or a wait that ran out): the next statement of the same connection, whatever
// its kind, still waits its own time for the file instead of failing at once with "em uso".
TEST_F(DbTest, AStatementAfterAWaitThatWasGivenUpWaitsItsOwnTime) {
  const struct {
    const char* nome;
    std::function<void(db::Database&)> faz;
  } casos[] = {
      {"registros de uma tabela", [](db::Database& b) { b.OpenRecordset("select * from unidades where cdbarra = ?", {"789"}); }},
      {"registros de uma junção",
       [](db::Database& b) { b.OpenRecordset("select u.nmun from unidades u join produtos p on p.cdbarra = u.cdbarra"); }},
      {"valor", [](db::Database& b) { b.Scalar("select count(*) from produtos"); }},
      {"gravação", [](db::Database& b) { b.Execute("insert into unidades (cdbarra, nmun, qtum) values ('789', 'CX', 12)"); }},
      {"gravação por registros",
       [](db::Database& b) {
         auto rs = b.OpenRecordset("select * from unidades where cdbarra = ?", {"789"});
         rs.AddNew();
         rs["cdbarra"] = "789";
         rs["nmun"] = "CX";
         rs["qtum"] = 12;
         rs.Update();
         EXPECT_EQ(b.Scalar("select qtum from unidades where cdbarra = '789'").toInt(), 12);
       }},
      {"transação",
       [](db::Database& b) {
         db::Transaction t(b.shared_from_this());
         b.Execute("update produtos set qtde = 1");
         t.Commit();
       }},
      {"leitura em sequência", [](db::Database& b) { db::OpenCursor(b, "select cdbarra from unidades").Next(); }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("estoque.mdb");
    ASSERT_TRUE(schema::CreateIfMissing("dados.mdb", arquivo));
    // Another workstation, a process of its own, in the middle of a commit: it waits for a read
    // of its own to end, which keeps everyone else from starting to read, stays there 300 ms and
    // ends.
    int pronta[2];
    ASSERT_EQ(pipe(pronta), 0);
    const QByteArray caminho = arquivo.toUtf8();
    const pid_t outra = fork();
    ASSERT_GE(outra, 0);
    if (outra == 0) {
      sqlite3 *leitura = nullptr, *escrita = nullptr;
      sqlite3_stmt* lendo = nullptr;
      const bool presa = sqlite3_open(caminho.constData(), &leitura) == SQLITE_OK &&
                         sqlite3_open(caminho.constData(), &escrita) == SQLITE_OK &&
                         sqlite3_prepare_v2(leitura, "select * from sqlite_master", -1, &lendo, nullptr) == SQLITE_OK &&
                         sqlite3_step(lendo) == SQLITE_ROW &&
                         sqlite3_exec(escrita, "begin immediate; insert into produtos (cdbarra) values ('X')", nullptr,
                                      nullptr, nullptr) == SQLITE_OK &&
                         sqlite3_exec(escrita, "commit", nullptr, nullptr, nullptr) == SQLITE_BUSY;
      const char sinal = presa ? 'P' : 'F';
      (void)!write(pronta[1], &sinal, 1);
      usleep(300000);
      _exit(presa ? 0 : 1);  // its locks go with it
    }
    close(pronta[1]);
    char sinal = 0;
    ASSERT_EQ(read(pronta[0], &sinal, 1), 1);
    close(pronta[0]);
    ASSERT_EQ(sinal, 'P');

    // Opened meanwhile (its steps do not wait), and a transaction not meant to wait gives up.
    auto b = db::OpenDatabase(arquivo);
    b->setBusyTimeout(0);
    EXPECT_EQ(KindOf([&] { db::Transaction t(b); }), ErrorKind::Locked);
    b->setBusyTimeout(db::EsperaPadrao());
    QElapsedTimer relogio;
    relogio.start();
    std::optional<ErrorKind> erro;
    QString mensagem;
    try {
      caso.faz(*b);
    } catch (const db::DbError& e) {
      erro = e.kind();
      mensagem = e.message();
    }
    const qint64 levou = relogio.elapsed();
    int estado = 0;
    waitpid(outra, &estado, 0);
    // It waited: the same step without a wait gave up just before (Locked), and this one went
    // through once the other workstation let go.
    EXPECT_FALSE(erro) << mensagem.toStdString() << " após " << levou << " ms";
  }
}

// --- opening files ----------------------------------------------------------------------------

TEST_F(DbTest, FilesThatAreNotOurDatabases) {
  for (const char* sig : {"Standard Jet DB", "Standard ACE DB"}) {
    QFile f(file("antigo.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("\x00\x01\x00\x00", 4) + sig + QByteArray(2000, '\0'));
    f.close();
    try {
      db::OpenDatabase(file("antigo.mdb"));
      ADD_FAILURE() << "opened a Jet file";
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::JetFile);
      EXPECT_TRUE(e.message().contains(file("antigo.mdb")));
      EXPECT_TRUE(e.message().contains("Access/Jet"));
    }
  }
  QFile t(file("texto.mdb"));
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write(QByteArray(4096, 'x'));
  t.close();
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(file("texto.mdb")); }), ErrorKind::NotADatabase);
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(file("nao_existe.mdb")); }), ErrorKind::FileNotFound);
  EXPECT_FALSE(QFile::exists(file("nao_existe.mdb")));  // opening never creates
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(""); }), ErrorKind::FileNotFound);
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(dir.path()); }), ErrorKind::CantOpen);
  if (geteuid() != 0) {  // root reads anything
    QFile::setPermissions(file("dados.mdb"), QFileDevice::Permissions());
    EXPECT_EQ(KindOf([&] { db::OpenDatabase(file("dados.mdb")); }), ErrorKind::CantOpen);
    QFile::setPermissions(file("dados.mdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

TEST_F(DbTest, OneConnectionPerFile) {
  EXPECT_EQ(db::OpenDatabase(file("dados.mdb")).get(), d.get());
  EXPECT_EQ(db::OpenDatabase(dir.path() + "/./dados.mdb").get(), d.get());
}

TEST_F(DbTest, CreateFromSchemaNeverLeavesAHalfMadeFile) {
  EXPECT_EQ(KindOf([&] { db::Database::CreateFromSchema(file("dados.mdb"), kSchema); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { db::Database::CreateFromSchema(file("novo.mdb"), "create table a (x); create tabel b (y);"); }),
            ErrorKind::Syntax);
  EXPECT_FALSE(QFile::exists(file("novo.mdb")));
  EXPECT_TRUE(QDir(dir.path()).entryList({"novo.mdb*"}).isEmpty());
  db::Database::CreateFromSchema(file("novo.mdb"), "create table a (x text collate PTBR); create index ia on a (x);");
  auto n = db::OpenDatabase(file("novo.mdb"));
  n->Execute("insert into a values ('Ação')");
  EXPECT_EQ(n->Scalar("select count(*) from a where x = 'ACAO'").toInt(), 1);
}

// The journal the database writes and removes beside itself at every save changes the names of
// its folder: a file another program drops there right after a save is found by the next lookup
// in another case, a folder made there too, a name nobody wrote is not, and the journal, gone
// at each commit, is never reported.
TEST_F(DbTest, AFileDroppedBesideTheDatabaseRightAfterASaveIsFound) {
  const QString pasta = dir.path() + "/";
  EXPECT_FALSE(fs::FolderExists(pasta + "respostasautorizadoras"));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    d->Execute("insert into clientes (cdcli, nmcli) values (?, ?)", {100 + i, QString("Novo %1").arg(i)});
    EXPECT_FALSE(fs::FileExists(pasta + "DADOS.MDB-JOURNAL"));
    QFile f(pasta + QString("Resposta%1.XML").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(fs::FileExists(pasta + QString("resposta%1.xml").arg(i)));
    EXPECT_FALSE(fs::FolderExists(pasta + "respostasautorizadoras"));
  }
  d->Execute("update clientes set nmcli = nmcli where cdcli = 100");
  ASSERT_TRUE(QDir().mkdir(pasta + "RespostasAutorizadoras"));
  EXPECT_TRUE(fs::FolderExists(pasta + "respostasautorizadoras"));
  EXPECT_EQ(d->Scalar("select count(*) from clientes where cdcli >= 100").toInt(), 6);
}

TEST_F(DbTest, SourcesAreOnlyReadAndKeepTheirJournalMode) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file("outro.db").toUtf8().constData(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode=WAL; CREATE TABLE clientes (nmcli TEXT); "
                            "INSERT INTO clientes VALUES ('Ana')", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  {
    auto o = db::OpenSource(file("outro.db"));
    EXPECT_NE(db::OpenSource(file("dados.mdb")).get(), d.get());
    EXPECT_EQ(o->Scalar("select nmcli from clientes").toString(), "Ana");
    EXPECT_EQ(o->Scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(KindOf([&] { o->Execute("insert into clientes values ('Bia')"); }), ErrorKind::ReadOnly);
    auto rs = o->OpenRecordset("select * from clientes");
    EXPECT_EQ(KindOf([&] { rs.AddNew(); rs["nmcli"] = "Bia"; rs.Update(); }), ErrorKind::ReadOnly);
    EXPECT_EQ(o->Scalar("select count(*) from clientes").toInt(), 1);
  }
  // The program's own file is still opened for writing in its journal mode.
  EXPECT_EQ(d->Scalar("PRAGMA journal_mode").toString(), "delete");
  QFile f(file("antigo.mdb"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("\x00\x01\x00\x00", 4) + "Standard Jet DB" + QByteArray(2000, '\0'));
  f.close();
  EXPECT_EQ(KindOf([&] { db::OpenSource(file("antigo.mdb")); }), ErrorKind::JetFile);
  EXPECT_EQ(KindOf([&] { db::OpenSource(file("nao_existe.db")); }), ErrorKind::FileNotFound);
}

// A list left open on screen must not keep other workstations from writing.
TEST_F(DbTest, AnOpenListLetsGoOfTheFileWhenTheEventLoopRuns) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  auto rs = ByName();
  rs.MoveNext();  // reading: the statement is open
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file("dados.mdb").toUtf8().constData(), &other), SQLITE_OK);
  auto write = [&] {
    return sqlite3_exec(other, "insert into nf_dados (nfnr) values (99)", nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(write(), SQLITE_BUSY);
  QCoreApplication::processEvents();
  EXPECT_EQ(write(), SQLITE_OK);
  sqlite3_close(other);
  QStringList rest;
  while (!rs.Eof()) {
    rest << rs["nmcli"].toString();
    rs.MoveNext();
  }
  EXPECT_EQ(rest, QStringList({"Bruno Dias", "Davi Melo", "Elza Nunes", "Zeca Borges"}));
}

// A text written into a number column is converted as the workstation reads numbers, as the
// windows write the texts of their boxes straight into the record set.
TEST_F(DbTest, TextIntoANumberColumnIsConvertedOrRefused) {
  auto rs = d->OpenRecordset("select * from nf_dados where nfnr = 15");
  rs.AddNew();
  rs["nfnr"] = "15";
  rs["total"] = "1.234,56";
  EXPECT_DOUBLE_EQ(rs["total"].toDouble(), 1234.56);  // the pending row already holds the number
  rs["serie"] = "001";
  rs.Update();
  EXPECT_EQ(d->Scalar("select typeof(total) || '/' || typeof(nfnr) || '/' || typeof(serie) from nf_dados where nfnr = 15").toString(),
            QStringLiteral("real/integer/text"));
  EXPECT_DOUBLE_EQ(d->Scalar("select total from nf_dados where nfnr = 15").toDouble(), 1234.56);

  rs.MoveFirst();
  rs.Edit();
  rs["total"] = "";
  rs.Update();
  EXPECT_TRUE(d->Scalar("select total from nf_dados where nfnr = 15").isNull());

  rs.Edit();
  EXPECT_EQ(KindOf([&] { rs["total"] = "abc"; }), ErrorKind::Other);
  rs.CancelUpdate();
}

// --- several workstations on one file -----------------------------------------------------------

namespace {

// Whether another process can take the write lock of the file right now (as a second
// workstation would), asked from a forked child that uses SQLite alone.
bool OutroProcessoConsegueEscrever(const QString& path) {
  const QByteArray p = path.toUtf8();
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST_F(DbTest, OpeningTheFileAgainKeepsTheWriteLock) {
  // Closing any descriptor of a file drops every lock the process holds on it: opening the
  // database again (from this thread or another one) while a transaction is open must not.
  ASSERT_TRUE(OutroProcessoConsegueEscrever(file("dados.mdb")));
  db::Transaction t(d);
  d->Execute("insert into nf_dados (nfnr, serie, cdcli, total) values (13, '1', 2, 1)");
  ASSERT_FALSE(OutroProcessoConsegueEscrever(file("dados.mdb")));

  EXPECT_EQ(db::OpenDatabase(file("dados.mdb")).get(), d.get());
  EXPECT_FALSE(OutroProcessoConsegueEscrever(file("dados.mdb")));

  std::thread outra([&] { db::OpenDatabase(file("dados.mdb"))->Scalar("select 1"); });
  outra.join();
  EXPECT_FALSE(OutroProcessoConsegueEscrever(file("dados.mdb")));
  db::OpenSource(file("dados.mdb"))->Scalar("select 1");
  EXPECT_FALSE(OutroProcessoConsegueEscrever(file("dados.mdb")));
  // A failed open of another file must not touch this one either.
  QFile jet(file("velho.mdb"));
  ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
  jet.write(QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(100, '\0'));
  jet.close();
  EXPECT_EQ(KindOf([&] { db::OpenDatabase(file("velho.mdb")); }), ErrorKind::JetFile);
  EXPECT_FALSE(OutroProcessoConsegueEscrever(file("dados.mdb")));
  t.Commit();
  EXPECT_TRUE(OutroProcessoConsegueEscrever(file("dados.mdb")));
}

TEST_F(DbTest, ADatabaseInUseIsCopiedThroughSqlite) {
  QTemporaryDir copias;
  // Not held by this process: read directly.
  EXPECT_TRUE(db::CopiaSeEmUso(file("outro.mdb"), copias.path()).isEmpty());
  const QString copia = db::CopiaSeEmUso(file("dados.mdb"), copias.path());
  ASSERT_FALSE(copia.isEmpty());
  auto c = db::OpenDatabase(copia);
  EXPECT_EQ(c->Scalar("select count(*) from clientes").toInt(), 6);
  EXPECT_EQ(c->Scalar("pragma integrity_check").toString(), "ok");
  EXPECT_EQ(KindOf([&] { db::CopiaBanco(file("dados.mdb"), copia); }), ErrorKind::InvalidOperation);
}

TEST_F(DbTest, AnotherProgramsDatabaseIsCopiedWithoutChangingIt) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file("alheio.db").toUtf8().constData(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode=WAL; CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a')",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  const auto modo = [&] {
    sqlite3* m = nullptr;
    sqlite3_open_v2(file("alheio.db").toUtf8().constData(), &m, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m, "PRAGMA journal_mode", -1, &st, nullptr);
    sqlite3_step(st);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(m);
    return r;
  };
  QTemporaryDir copias;
  // Not held by this process, then held only as a read-only source.
  const QString solta = db::CopiaSeBanco(file("alheio.db"), copias.path());
  ASSERT_FALSE(solta.isEmpty());
  EXPECT_EQ(modo(), "wal");
  auto fonte = db::OpenSource(file("alheio.db"));
  const QString segura = db::CopiaSeBanco(file("alheio.db"), copias.path());
  ASSERT_FALSE(segura.isEmpty());
  EXPECT_EQ(modo(), "wal");
  EXPECT_EQ(KindOf([&] { fonte->Execute("insert into t values ('b')"); }), ErrorKind::ReadOnly);
  for (const QString& c : {solta, segura})
    EXPECT_EQ(db::OpenDatabase(c)->Scalar("select x from t").toString(), "a");
}
TEST_F(DbTest, CursorReadsEveryRowOnceInOrderAndRefusesWrites) {
  auto c = db::OpenCursor(*d, "select nmcli, cdcli, null, cidade from clientes where cdcli >= ? order by cdcli desc", {5});
  QStringList lidos;
  while (c.Next()) {
    lidos << c.toString(0) + ":" + QString::number(c.toLongLong(1)) + ":" + QString::number(c.toDouble(1));
    EXPECT_TRUE(c.IsNull(2));
    EXPECT_FALSE(c.value(2).isValid());
    EXPECT_EQ(c.toString(2), "");
    EXPECT_EQ(c.toDouble(3), 0);  // a text that is no number
  }
  EXPECT_EQ(lidos, (QStringList{"Elza Nunes:6:6", "Davi Melo:5:5"}));
  EXPECT_FALSE(c.Next());  // past the last it stays there
  auto vazio = db::OpenCursor(*d, "select nmcli from clientes where cdcli > 99");
  EXPECT_FALSE(vazio.Next());
  EXPECT_EQ(KindOf([&] { db::OpenCursor(*d, "delete from clientes"); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { db::OpenCursor(*d, "select nmcli from clientes where cdcli = ?", {}); }), ErrorKind::InvalidOperation);
  EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), 6);
}
TEST_F(DbTest, CursorReadAgainWithOtherParametersStartsFromTheFirstRow) {
  auto c = db::OpenCursor(*d, "select cdcli from clientes where cdcli >= ? order by cdcli", {5});
  ASSERT_TRUE(c.Next());
  EXPECT_EQ(c.toLongLong(0), 5);
  // Rebound halfway through and after the last row alike.
  auto todos = [&c] {
    QList<qlonglong> l;
    while (c.Next()) l << c.toLongLong(0);
    return l;
  };
  c.Rebind({4});
  EXPECT_EQ(todos(), (QList<qlonglong>{4, 5, 6}));
  c.Rebind({6});
  EXPECT_EQ(todos(), (QList<qlonglong>{6}));
  c.Rebind({QVariant()});  // a Null compares with nothing
  EXPECT_EQ(todos(), QList<qlonglong>());
  EXPECT_EQ(KindOf([&] { c.Rebind({}); }), ErrorKind::InvalidOperation);
}

}  // namespace

// --- statements typed by the user ---------------------------------------------------------------

namespace {

// Runs a typed statement as the query screen does: checked, then read on the guarded
// connection. True when it gave a list; false when refused or failed.
bool RunTyped(const db::DatabasePtr& q, const QString& sql) {
  try {
    if (!db::IsQuery(*q, sql)) return false;
    auto rs = q->OpenRecordset(sql);
    while (!rs.Eof()) rs.MoveNext();
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

// Another workstation: its own connection, no waiting.
int OtherWorkstation(const QString& path, const char* sql) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
  sqlite3_close(h);
  return rc;
}

TEST_F(DbTest, TypedStatementsThatWouldChangeTheFileOrItsLocksAreRefusedBeforeTheyAct) {
  const struct {
    const char* sql;
  } refused[] = {
      {"PRAGMA query_only=1"},
      {"PRAGMA locking_mode=EXCLUSIVE"},
      {"/**/PRAGMA locking_mode=EXCLUSIVE"},
      {"-- nota\nPRAGMA locking_mode = exclusive"},
      {"pragma main.locking_mode=EXCLUSIVE"},
      {"PRAGMA writable_schema=1"},
      {"PRAGMA journal_mode=WAL"},
      {"PRAGMA user_version=7"},
      {"PRAGMA foreign_keys"},
      {"select * from pragma_journal_mode('wal')"},
      {"ATTACH 'anexo.db' AS anexo"},
      {"DETACH anexo"},
      {"insert into clientes (cdcli, nmcli) values (90, 'Nova')"},
      {"/* x */ update clientes set nmcli = 'X'"},
      {"delete from clientes"},
      {"with r as (select 1) delete from nf_dados"},
      {"replace into nf_dados values (1, '1', 1, 1)"},
      {"create table t (x)"},
      {"drop view vclientes"},
      {"alter table clientes add column y"},
      {"BEGIN EXCLUSIVE"},
      {"savepoint s"},
      {"vacuum"},
      {"reindex"},
      {"analyze"},
      {"select 1; PRAGMA query_only=1"},
  };
  auto q = db::OpenQueryConnection(file("dados.mdb"));
  EXPECT_NE(q.get(), d.get());
  EXPECT_NE(db::OpenQueryConnection(file("dados.mdb")).get(), q.get());  // never shared
  for (const auto& c : refused) {
    EXPECT_FALSE(RunTyped(q, c.sql)) << c.sql;
    // Reads still run on the guarded connection, and the file is as it was for everyone.
    EXPECT_TRUE(RunTyped(q, "select * from clientes")) << c.sql;
    QCoreApplication::processEvents();
    EXPECT_EQ(OtherWorkstation(file("dados.mdb"), "insert into nf_dados (nfnr) values (98); "
                                                  "delete from nf_dados where nfnr = 98"),
              SQLITE_OK)
        << c.sql;
    EXPECT_NO_THROW(d->Execute("update nf_dados set total = total where nfnr = 10")) << c.sql;
  }
  EXPECT_EQ(d->Scalar("select count(*) from clientes").toInt(), 6);
  EXPECT_EQ(d->Scalar("select count(*) from nf_dados").toInt(), 3);
  EXPECT_EQ(d->Scalar("select count(*) from sqlite_master where name = 'vclientes'").toInt(), 1);
  EXPECT_EQ(d->Scalar("PRAGMA journal_mode").toString(), "delete");
  EXPECT_EQ(d->Scalar("PRAGMA user_version").toInt(), 0);
  EXPECT_EQ(d->Scalar("PRAGMA integrity_check").toString(), "ok");
  EXPECT_FALSE(QFile::exists(file("anexo.db")));

  const char* allowed[] = {
      "select nmcli from clientes order by nmcli",
      "/**/select 1",
      "-- a comment first\nselect count(*) from nf_dados",
      "PRAGMA table_info(clientes)",
      "pragma index_list('clientes')",
      "PRAGMA integrity_check",
      "select * from vclientes",
      "select * from sqlite_master",
      "with r(n) as (select 1 union all select n + 1 from r where n < 3) select n from r",
  };
  for (const char* sql : allowed) EXPECT_TRUE(RunTyped(q, sql)) << sql;
  EXPECT_EQ(KindOf([&] { db::IsQuery(*d, "select 1"); }), ErrorKind::InvalidOperation);
}

TEST_F(DbTest, TypedQueriesAreWrittenOnlyIntoOnePlainTable) {
  auto q = db::OpenQueryConnection(file("dados.mdb"));
  {
    auto rs = q->OpenRecordset("select cdcli, nmcli from clientes where cdcli = 2");
    EXPECT_FALSE(rs.Updatable());  // read on the guarded connection, nowhere to write yet
    EXPECT_EQ(KindOf([&] { rs.Edit(); }), ErrorKind::ReadOnly);
    rs.WriteThrough(d);
    ASSERT_TRUE(rs.Updatable());
    rs.Edit();
    rs["nmcli"] = "Ana Lima Souza";
    rs.Update();
    rs.AddNew();
    rs["cdcli"] = 70;
    rs["nmcli"] = "Gil Prado";
    rs.Update();
    EXPECT_EQ(d->Scalar("select nmcli from clientes where cdcli = 2").toString(), "Ana Lima Souza");
    EXPECT_EQ(d->Scalar("select nmcli from clientes where cdcli = 70").toString(), "Gil Prado");
    rs.MoveFirst();
    rs.Delete();
    EXPECT_EQ(d->Scalar("select count(*) from clientes where cdcli = 2").toInt(), 0);
  }
  const char* notWritten[] = {
      "select * from sqlite_master",
      "select * from main.sqlite_master",
      "select * from \"SQLITE_MASTER\"",
      "select * from sqlite_schema",
      "select * from temp.sqlite_master",
      "select * from vclientes",
      "select c.nmcli, n.total from clientes c join nf_dados n on n.cdcli = c.cdcli",
      "select count(*) from clientes",
      "PRAGMA table_info(clientes)",
  };
  for (const char* sql : notWritten) {
    auto rs = q->OpenRecordset(sql);
    EXPECT_EQ(KindOf([&] { rs.WriteThrough(d); }), ErrorKind::ReadOnly) << sql;
    EXPECT_FALSE(rs.Updatable()) << sql;
    EXPECT_EQ(KindOf([&] { rs.AddNew(); }), ErrorKind::ReadOnly) << sql;
  }
  // The writer must be a connection that writes, to the same file.
  db::Database::CreateFromSchema(file("outro.mdb"), kSchema);
  auto rs = q->OpenRecordset("select * from clientes");
  EXPECT_EQ(KindOf([&] { rs.WriteThrough(db::OpenDatabase(file("outro.mdb"))); }), ErrorKind::ReadOnly);
  EXPECT_EQ(KindOf([&] { rs.WriteThrough(db::OpenQueryConnection(file("dados.mdb"))); }), ErrorKind::ReadOnly);
  EXPECT_EQ(d->Scalar("PRAGMA integrity_check").toString(), "ok");
}

// --- short writes while another workstation writes ----------------------------------------------

// Another workstation's connection holding the write lock until Solta().
class OutraEstacao {
public:
  explicit OutraEstacao(const QString& path) {
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &h_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~OutraEstacao() {
    if (soltando_.joinable()) soltando_.join();
    Solta();
    sqlite3_close(h_);
  }
  void Solta() { sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr); }
  // Lets go of the lock after ms, from another thread, while this one waits for it.
  void SoltaEm(int ms) {
    soltando_ = std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      Solta();
    });
  }

private:
  sqlite3* h_ = nullptr;
  std::thread soltando_;
};

TEST_F(DbTest, AShortWriteWaitsOutAnotherWorkstationsLockAndSaysSoWhenItDoesNotEnd) {
  d->setBusyTimeout(100);
  int vezes = 0;
  auto grava = [&] {
    ++vezes;
    db::Transaction t(d);
    d->Execute("insert into nf_dados (nfnr, serie, cdcli, total) values (20, '2', 1, 1)");
    t.Commit();
  };
  auto gravadas = [&] { return d->Scalar("select count(*) from nf_dados where nfnr = 20").toInt(); };

  {
    // A lock held longer than the busy timeout, let go a while later: the work is done once.
    OutraEstacao outra(file("dados.mdb"));
    EXPECT_EQ(KindOf(grava), ErrorKind::Locked);  // on its own it gives up
    outra.SoltaEm(450);
    vezes = 0;
    db::Repete(d, grava);
    EXPECT_GT(vezes, 1);
  }
  EXPECT_EQ(gravadas(), 1);

  {
    // A lock that never ends: a bounded wait, then the same message as without the retries.
    OutraEstacao outra(file("dados.mdb"));
    vezes = 0;
    try {
      db::Repete(d, grava);
      ADD_FAILURE() << "gravou com o arquivo preso";
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Locked);
      EXPECT_TRUE(e.message().contains("está em uso por outra estação. Tente novamente em instantes."))
          << e.message().toStdString();
    }
    EXPECT_GT(vezes, 1);
  }
  EXPECT_EQ(gravadas(), 1);
  d->setBusyTimeout(5000);
}

// Another workstation holding a file: reading it (its read lock keeps a commit out) or writing
// it (its write lock keeps a transaction from starting), until it goes out of scope.
class EstacaoComArquivo {
public:
  EstacaoComArquivo(const QString& path, bool escrevendo) {
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &h_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h_, escrevendo ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM sqlite_master",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  ~EstacaoComArquivo() {
    sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h_);
  }

private:
  sqlite3* h_ = nullptr;
};

TEST_F(DbTest, ALockOnAnAttachedFileNamesThatFileAndLeavesBothAsTheyWere) {
  db::Database::CreateFromSchema(file("estoque.mdb"), "CREATE TABLE estoque (cdpro TEXT, qtde REAL);"
                                                      "INSERT INTO estoque VALUES ('7891', 40);");
  d->setBusyTimeout(100);
  auto grava = [&] {
    db::Anexo anexo(*d, file("estoque.mdb"), "estoque_vendas");
    db::Transaction t(d);
    d->Execute("insert into nf_dados (nfnr, serie, cdcli, total) values (20, '2', 1, 1)");
    d->Execute("update estoque_vendas.estoque set qtde = qtde - 2 where cdpro = '7891'");
    t.Commit();
  };
  auto mensagem = [&] {
    try {
      grava();
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Locked);
      return e.message();
    }
    return QString("gravou");
  };
  const QString estoque = QFileInfo(file("estoque.mdb")).canonicalFilePath();
  const QString dados = QFileInfo(file("dados.mdb")).canonicalFilePath();
  const struct {
    const char* preso;
    bool escrevendo;  // false: held by a read, at the commit; true: at the start
  } casos[] = {{"estoque.mdb", false}, {"estoque.mdb", true}, {"dados.mdb", false}, {"dados.mdb", true}};
  for (const auto& c : casos) {
    const std::string nome = std::string(c.preso) + (c.escrevendo ? " escrevendo" : " lendo");
    {
      EstacaoComArquivo outra(file(c.preso), c.escrevendo);
      const QString m = mensagem();
      const QString esperado = QFileInfo(file(c.preso)).canonicalFilePath();
      EXPECT_TRUE(m.contains("O banco de dados " + esperado + " está em uso por outra estação")) << nome << ": "
                                                                                              << m.toStdString();
      EXPECT_FALSE(m.contains(esperado == estoque ? dados : estoque)) << nome;
    }
    // Neither file took anything, and the attachment is gone.
    EXPECT_EQ(d->Scalar("select count(*) from nf_dados where nfnr = 20").toInt(), 0) << nome;
    EXPECT_EQ(d->Scalar("select count(*) from pragma_database_list where name = 'estoque_vendas'").toInt(), 0) << nome;
    EXPECT_FALSE(d->InTransaction()) << nome;
    EXPECT_DOUBLE_EQ(db::OpenDatabase(file("estoque.mdb"))->Scalar("select qtde from estoque").toDouble(), 40) << nome;
  }
  // Let go: both written together.
  EXPECT_EQ(mensagem(), "gravou");
  EXPECT_EQ(d->Scalar("select count(*) from nf_dados where nfnr = 20").toInt(), 1);
  EXPECT_DOUBLE_EQ(db::OpenDatabase(file("estoque.mdb"))->Scalar("select qtde from estoque").toDouble(), 38);
  d->setBusyTimeout(5000);
}

TEST_F(DbTest, OnlyALockOrAnAskedForConflictIsTriedAgainAndNeverInsideAnOpenTransaction) {
  struct Caso {
    ErrorKind falha;
    bool conflitos;
    bool dentroDeTransacao;
    bool tentaDeNovo;
  };
  const Caso casos[] = {
      {ErrorKind::Locked, false, false, true},       {ErrorKind::Locked, true, false, true},
      {ErrorKind::Constraint, true, false, true},    {ErrorKind::Constraint, false, false, false},
      {ErrorKind::Syntax, true, false, false},       {ErrorKind::NoSuchTable, true, false, false},
      {ErrorKind::Other, true, false, false},        {ErrorKind::Locked, false, true, false},
      {ErrorKind::Constraint, true, true, false},
  };
  for (const Caso& c : casos) {
    // Fails the first time only.
    int vezes = 0;
    auto trabalho = [&] {
      if (++vezes == 1) throw db::DbError(c.falha, "falha");
      return 42;
    };
    std::optional<db::Transaction> t;
    if (c.dentroDeTransacao) t.emplace(d);
    const std::string nome = std::to_string(int(c.falha)) + (c.conflitos ? " conflitos" : "") +
                             (c.dentroDeTransacao ? " aninhado" : "");
    if (c.tentaDeNovo) {
      EXPECT_EQ(db::Repete(d, trabalho, c.conflitos), 42) << nome;
      EXPECT_EQ(vezes, 2) << nome;
    } else {
      EXPECT_EQ(KindOf([&] { db::Repete(d, trabalho, c.conflitos); }), c.falha) << nome;
      EXPECT_EQ(vezes, 1) << nome;
    }
  }
}

// --- a missing file created by several workstations at once -------------------------------------

TEST_F(DbTest, SeveralWorkstationsCreatingOneMissingFileAllFindItWhole) {
  constexpr int kEstacoes = 6;
  for (int rodada = 0; rodada < 4; ++rodada) {
    const QString alvo = file(QStringLiteral("rodada%1/bdCTE.mdb").arg(rodada));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(alvo).path()));
    const QByteArray largada = file(QStringLiteral("largada%1").arg(rodada)).toUtf8();
    std::vector<pid_t> filhos;
    for (int i = 0; i < kEstacoes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Every workstation starts at the same moment.
        while (access(largada.constData(), F_OK) != 0) usleep(50);
        int codigo = 3;
        try {
          codigo = schema::CreateIfMissing("bdCTE.mdb", alvo) ? 0 : 1;
        } catch (const db::DbError& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
        _exit(codigo);
      }
      filhos.push_back(pid);
    }
    QFile(QString::fromUtf8(largada)).open(QIODevice::WriteOnly);
    int criaram = 0, acharam = 0;
    for (pid_t pid : filhos) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "rodada " << rodada;
      const int codigo = WEXITSTATUS(status);
      EXPECT_TRUE(codigo == 0 || codigo == 1) << "rodada " << rodada << ": uma estação falhou (" << codigo << ")";
      criaram += codigo == 0;
      acharam += codigo == 1;
    }
    EXPECT_EQ(criaram, 1) << "rodada " << rodada;
    EXPECT_EQ(acharam, kEstacoes - 1) << "rodada " << rodada;
    // The file is whole, and nothing of the others' work was left beside it.
    auto banco = db::OpenDatabase(alvo);
    EXPECT_EQ(banco->Scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(banco->Scalar("select count(*) from cte").toInt(), 0);
    EXPECT_EQ(QDir(QFileInfo(alvo).path()).entryList(QDir::Files), QStringList{"bdCTE.mdb"}) << "rodada " << rodada;
  }
}

// An index a later release added to a shipped database is made on first use in a file that
// lacks it, from the shipped statement however it is spelled (with or without IF NOT EXISTS).
TEST_F(DbTest, AShippedIndexMissingFromAnOlderFileIsMadeFromTheSchemasOwnStatement) {
  const QString dados = file("loja/dados.mdb");
  ASSERT_TRUE(QDir().mkpath(file("loja")));
  ASSERT_TRUE(schema::CreateIfMissing("dados.mdb", dados));
  auto d = db::OpenDatabase(dados);
  const auto existe = [&](const char* nome) {
    return d->Scalar("select count(*) from sqlite_master where type = 'index' and name = ?", {QString(nome)}).toInt();
  };
  // nf_dados_dte is shipped as "CREATE INDEX nome", nf_dados_aberta as "CREATE INDEX IF NOT EXISTS nome".
  for (const char* nome : {"nf_dados_dte", "nf_dados_aberta"}) {
    ASSERT_EQ(existe(nome), 1) << nome;
    d->Execute(QStringLiteral("drop index %1").arg(nome));
    ASSERT_EQ(existe(nome), 0) << nome;
    schema::EnsureShippedIndex(*d, nome);
    EXPECT_EQ(existe(nome), 1) << nome;
  }
}

}  // namespace
