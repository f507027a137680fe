// The NF-e's state columns (nf_dados: ok, processada, st, tpems, idnf; nf_controle: ok, cdcli,
// nmcli) are written by their owners alone: the NF-e's (src/nfe/estado_nfe.cpp) and the voided
// number's (src/nfe/estado_inutilizacao.cpp). Every other source is read for the shapes a write
// of them takes: an UPDATE of those tables setting one of them, an INSERT into those tables, a
// recordset read from one of them (or a data control defined over one) whose column is
// assigned in the same block, and the columns only the NF-e has, assigned anywhere. A write
// through a recordset handed to another routine is not seen here: the roads' own tests are.
#include "testpaths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace escritores {

namespace {

const QStringList kDonos{QStringLiteral("src/nfe/estado_nfe.cpp"), QStringLiteral("src/nfe/estado_inutilizacao.cpp")};

QString ColunasEstado(const QString& tabela)
{
    return tabela.compare(QLatin1String("nf_controle"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ok|cdcli|nmcli")
                                                                                   : QStringLiteral("ok|processada|st|tpems|idnf");
}

int Linha(const QString& texto, qsizetype pos) { return int(texto.left(pos).count(u'\n')) + 1; }

// Where the block holding pos ends (the text's end when it is in none).
qsizetype FimDoBloco(const QString& texto, qsizetype pos)
{
    int nivel = 0;
    for (qsizetype i = pos; i < texto.size(); ++i) {
        if (texto[i] == u'{')
            ++nivel;
        else if (texto[i] == u'}' && --nivel < 0)
            return i;
    }
    return texto.size();
}

// The writes of the state columns found in one source text, one "line: what" each.
QStringList EscritasDoEstado(const QString& texto)
{
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    QStringList achadas;
    // The SQL the text holds, its literals joined: a statement written over several of them
    // reads whole.
    QString sql;
    QList<qsizetype> origem;  // for each character of sql, where it stands in the text
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    for (auto it = literal.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        for (qsizetype i = 0; i < m.capturedLength(1); ++i) {
            sql += m.captured(1)[i];
            origem << m.capturedStart(1) + i;
        }
        sql += u' ';
        origem << m.capturedEnd(1);
    }
    static const QRegularExpression update(QStringLiteral(R"re(\bupdate\s+(nf_dados|nf_controle)\s+set\s+(.*?)(\bwhere\b|$))re"),
                                           ci | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = update.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QRegularExpression coluna(QStringLiteral(R"re((^|[\s,])(%1)\s*=)re").arg(ColunasEstado(m.captured(1))), ci);
        if (m.captured(2).contains(coluna))
            achadas << QStringLiteral("%1: %2").arg(Linha(texto, origem[m.capturedStart()])).arg(m.captured().simplified());
    }
    static const QRegularExpression insert(QStringLiteral(R"re(\binsert\s+(or\s+\w+\s+)?into\s+(nf_dados|nf_controle)\b)re"), ci);
    for (auto it = insert.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        achadas << QStringLiteral("%1: %2").arg(Linha(texto, origem[m.capturedStart()])).arg(m.captured());
    }

    // A recordset over the table, or a data control defined over it and its recordset taken.
    struct Ligacao {
        QString nome, tabela;
        qsizetype pos;
    };
    QList<Ligacao> ligacoes;
    static const QRegularExpression aberto(
        QStringLiteral(R"re((\w+)\s*=\s*[\w:\.\->\(\)\*]*OpenRecordset\(\s*(?:QStringLiteral\()?\s*"select\s+[^"]*?\bfrom\s+(nf_dados|nf_controle)\b)re"),
        ci);
    for (auto it = aberto.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        ligacoes << Ligacao{m.captured(1), m.captured(2), m.capturedStart()};
    }
    static const QRegularExpression definido(
        QStringLiteral(R"re((\w+)\.Define\(\s*(?:QStringLiteral\()?\s*"select\s+[^"]*?\bfrom\s+(nf_dados|nf_controle)\b)re"), ci);
    for (auto it = definido.globalMatch(texto); it.hasNext();) {
        const auto d = it.next();
        const QRegularExpression tomado(QStringLiteral(R"re((\w+)\s*=\s*%1\.Recordset\(\))re").arg(d.captured(1)));
        for (auto jt = tomado.globalMatch(texto); jt.hasNext();) {
            const auto m = jt.next();
            ligacoes << Ligacao{m.captured(1), d.captured(2), m.capturedStart()};
        }
    }
    for (const Ligacao& l : ligacoes) {
        const QRegularExpression escrita(
            QStringLiteral(R"re(\b%1\s*\[\s*"(%2)"\s*\]\s*=[^=])re").arg(l.nome, ColunasEstado(l.tabela)), ci);
        const QString bloco = texto.mid(l.pos, FimDoBloco(texto, l.pos) - l.pos);
        for (auto it = escrita.globalMatch(bloco); it.hasNext();) {
            const auto m = it.next();
            achadas << QStringLiteral("%1: %2 (%3)").arg(Linha(texto, l.pos + m.capturedStart())).arg(m.captured().trimmed(), l.tabela);
        }
    }

    // Columns no other table has.
    static const QRegularExpression propria(QStringLiteral(R"re(\[\s*"(processada|tpems|idnf)"\s*\]\s*=[^=])re"), ci);
    for (auto it = propria.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        achadas << QStringLiteral("%1: %2").arg(Linha(texto, m.capturedStart())).arg(m.captured().trimmed());
    }
    return achadas;
}

}  // namespace

// The reader sees the shapes the roads wrote the state in before it had one owner, and passes
// over the writes of the same names into other tables.
TEST(EstadoEscritores, TheReaderSeesEachShapeOfAWrite)
{
    struct Caso {
        const char* nome;
        const char* fonte;
        bool escrita;
    } casos[] = {
        {"status do numero", R"src(db->Execute(QStringLiteral("update nf_controle set nmcli = ? where serie = ?"), {});)src", true},
        {"posse com status", R"src(QString sql = QStringLiteral("update nf_controle set estacao = ?");
             sql += QStringLiteral(", nmcli = ?");
             sql += QStringLiteral(" where serie = ? and ok = 'N'");)src",
         true},
        {"so a posse", R"src(banco->Execute(QStringLiteral("update nf_controle set estacao = null where estacao = ?"));)src", false},
        {"cabecalho do espelho", R"src(void f() {
             db::Recordset rs = banco->OpenRecordset(
                 QStringLiteral("select * from NF_Dados where serie = ?"), {serie});
             rs.AddNew();
             rs["ok"] = "N";
             rs["nmcli"] = nome;
         }
         void g() { db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_corpo where 1 = 0"));
             rs["ok"] = "N"; rs["st"] = cst; })src",
         true},
        {"cliente da nota", R"src(void f() { auto rs = b->OpenRecordset(QStringLiteral("select * from nf_dados where x"));
             rs["cdcli"] = 7; rs["nmcli"] = n; if (rs["ok"] == "S") {} })src",
         false},
        {"controle de dados", R"src(Data1.Define(QStringLiteral("select * from nf_controle where ok = ?"), {"N"});
         void f() { auto& rs = Data1.Recordset(); rs.Edit(); rs["ok"] = "S"; rs.Update(); })src",
         true},
        {"colunas escolhidas", R"src(void f() { auto rs = dados.OpenRecordset(
             QStringLiteral("select rowid, nmcli from nf_controle where serie = ?"), {s}); rs.Edit(); rs["nmcli"] = x; })src",
         true},
        {"itens", R"src(rs["ok"] = QStringLiteral("N"); rs["st"] = txtST->text();)src", false},
        {"entrega", R"src(rs["tpems"] = 2;)src", true},
        {"insercao", R"src(banco->Execute("insert into nf_dados (serie, nfnr) values (?, ?)");)src", true},
        {"denegada", R"src(banco->Execute(QStringLiteral("update nf_dados set processada = 'S', "
                                                      "st = ? where rowid = ?"), {});)src",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList achadas = EscritasDoEstado(QString::fromUtf8(c.fonte));
        EXPECT_EQ(!achadas.isEmpty(), c.escrita) << achadas.join(u'\n').toStdString();
    }
}

TEST(EstadoEscritores, OnlyTheOwnersWriteTheNfeState)
{
    const QString raiz = QStringLiteral(NORDELIX_SOURCE_DIR "/");
    QStringList fora;
    int lidos = 0;
    for (QDirIterator it(raiz + QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString caminho = it.next();
        const QString relativo = caminho.mid(raiz.size());
        if (kDonos.contains(relativo))
            continue;
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        ++lidos;
        for (const QString& a : EscritasDoEstado(QString::fromUtf8(f.readAll())))
            fora << relativo + u':' + a;
    }
    EXPECT_GT(lidos, 100);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();
}

}  // namespace escritores
