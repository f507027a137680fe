// A report that names no request, given to neither of two requests that could own it: the record
// keeps the start of its text a window shows and its whole size, however large, and a wait's list is
// given only a bounded part of it (so many lines, so many characters a line, and a line saying it was
// cut, with the whole's size), through the routines every wait fills its list from.
#include "eventos_apoio.h"

#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/consulta_situacao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/frmnfe_erro.h"
#include "nfe/inutilizacao.h"

#include <QFile>
#include <QListWidget>
#include <algorithm>
#include <functional>
#include <sys/resource.h>

namespace incertas_mostradas {

namespace {

using eventos::kChave;
using nfe::estado::Pedido;

const QString kCorte = QStringLiteral("    [... resposta cortada na tela (");

// The report written under the cancellation's name, read by the request's wait and given to
// neither; then shown as a wait shows it, in a list of its own. Returns the list's lines.
QStringList PoeDeLadoEMostra(eventos::Ambiente& a, const QByteArray& texto)
{
    const auto b = a.inst.banco();
    const qint64 entrega = nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123", kChave);
    const QString caminho = a.pastas.retorno + kChave + "-ret-env-canc.err";
    EXPECT_TRUE(text::WriteFileAtomic(caminho, texto));
    EXPECT_TRUE(nfe::estado::PoeDeLadoRespostaIncerta(*b, QStringLiteral("nf_entregas"), entrega, caminho));
    EXPECT_FALSE(fs::FileExists(caminho));
    // Its start kept with the record, and the whole's size.
    EXPECT_TRUE(b->Scalar("select texto from respostas_incertas where entrega = ?", {entrega}).toByteArray() ==
                texto.left(nfe::estado::kBytesMostrados));
    EXPECT_EQ(b->Scalar("select tamanho from respostas_incertas where entrega = ?", {entrega}).toLongLong(),
              texto.size());
    QListWidget lista;
    for (const auto& r : nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123"))
        lista.addItems(nfe::estado::LinhasRespostaIncerta(r));
    // Shown once.
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123").isEmpty());
    return eventos::itens(&lista);
}

// The report's own lines as shown: between the label and the closing line.
QStringList Corpo(const QStringList& linhas)
{
    return linhas.size() < 2 ? QStringList{} : linhas.mid(1, linhas.size() - 2);
}

bool Cortada(const QStringList& corpo)
{
    return !corpo.isEmpty() && corpo.back().startsWith(kCorte);
}

// The process's peak of memory so far, in KB.
long PicoDeMemoria()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

}  // namespace

// A report of 50 MB on one line and one of a million short lines: kept by its start and size, shown
// bounded (the first lines, each cut at its characters, and the cut said with the whole's size).
TEST(RespostasIncertasMostradas, AHugeReportIsKeptByItsStartAndShownBounded)
{
    struct Caso {
        const char* nome;
        QByteArray texto;
        QString primeira;  // the first line shown
        int linhas;        // the report's lines shown
    } casos[] = {
        {"50 MB numa linha", QByteArray(50 * 1024 * 1024, 'A'),
         QStringLiteral("    ") + QString(nfe::estado::kCaracteresMostrados, u'A') + QStringLiteral(" [...]"), 1},
        {"um milhão de linhas", [] {
             QByteArray t;
             t.reserve(30 * 1000 * 1000);
             for (int i = 1; i <= 1000 * 1000; ++i)
                 t += "Rejeicao " + QByteArray::number(i) + "\r\n";
             return t;
         }(),
         QStringLiteral("    Rejeicao 1"), nfe::estado::kLinhasMostradas},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const QStringList linhas = PoeDeLadoEMostra(a, c.texto);
        ASSERT_GE(linhas.size(), 3);
        EXPECT_TRUE(linhas.front().startsWith("Resposta do monitor que não diz a qual pedido responde"));
        EXPECT_TRUE(linhas.back().startsWith("Nada foi gravado por ela"));
        const QStringList corpo = Corpo(linhas);
        ASSERT_TRUE(Cortada(corpo)) << corpo.join('|').left(2000).toStdString();
        EXPECT_TRUE(corpo.back().contains(QString::number(c.texto.size()) + " bytes ao todo"));
        EXPECT_EQ(corpo.size() - 1, c.linhas);
        EXPECT_EQ(corpo.front(), c.primeira);
        for (const QString& l : corpo.mid(0, corpo.size() - 1))
            EXPECT_LE(l.size(), 4 + nfe::estado::kCaracteresMostrados + 6);
    }
}

// At the bounds: as many lines as are shown, each as long as is shown, shown whole with no cut said;
// one line more, or one character more, cut and said so. Blank lines count for nothing.
TEST(RespostasIncertasMostradas, AReportWithinTheBoundsIsShownWhole)
{
    const QByteArray cheia(nfe::estado::kCaracteresMostrados, 'x');
    auto linhas = [&](int n, const QByteArray& ultima) {
        QByteArray t;
        for (int i = 1; i < n; ++i)
            t += cheia + "\r\n\r\n";
        return t + ultima + "\r\n";
    };
    struct Caso {
        const char* nome;
        QByteArray texto;
        bool cortada;
        int mostradas;
    } casos[] = {
        {"uma linha curta", "Falha na conexao com a SEFAZ\r\n", false, 1},
        {"no limite", linhas(nfe::estado::kLinhasMostradas, cheia), false, nfe::estado::kLinhasMostradas},
        {"uma linha a mais", linhas(nfe::estado::kLinhasMostradas + 1, "fim"), true, nfe::estado::kLinhasMostradas},
        {"um caractere a mais", linhas(1, cheia + "y"), true, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const QStringList corpo = Corpo(PoeDeLadoEMostra(a, c.texto));
        EXPECT_EQ(Cortada(corpo), c.cortada) << corpo.join('|').toStdString();
        EXPECT_EQ(corpo.size() - (c.cortada ? 1 : 0), c.mostradas);
        if (!c.cortada) {
            // Every line of it, as it was written.
            QStringList escritas;
            for (const QByteArray& l : c.texto.split('\n'))
                if (!l.trimmed().isEmpty())
                    escritas << QStringLiteral("    ") + QString::fromLatin1(l.trimmed());
            EXPECT_EQ(corpo, escritas);
        }
    }
}

// A report of a gigabyte (its first lines written, the rest a hole the file system never stores,
// as another program appending to it would leave it): every reader that shows a report reads its
// start and its size only, and each gives the bounded start, the cut said with the whole's size.
TEST(RespostasIncertasMostradas, AReportOfAGigabyteIsReadOnlyForWhatIsShown)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const QString caminho = a.pastas.retorno + kChave + "-ret-env-canc.err";
    QByteArray inicio;
    for (int i = 1; i <= 100; ++i)
        inicio += "Rejeicao " + QByteArray::number(i) + ";<cStat>1</cStat><cStat>" + QByteArray::number(i) + "\r\n";
    const qint64 gigabyte = qint64(1) << 30;
    {
        QFile f(fs::Resolve(caminho));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(inicio), inicio.size());
        ASSERT_TRUE(f.resize(gigabyte));
    }
    const long antes = PicoDeMemoria();
    const auto lido = nfe::estado::LeInicioDoRelatorio(caminho);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->texto.size(), nfe::estado::kBytesMostrados);
    EXPECT_EQ(lido->tamanho, gigabyte);
    EXPECT_TRUE(lido->texto.startsWith(inicio));

    const QString total = QString::number(gigabyte) + " bytes ao todo";
    const struct {
        const char* nome;
        std::function<QStringList()> le;
        QString primeira;
    } leitores[] = {
        {"lista de uma espera", [&] { return nfe::estado::LinhasDoRelatorio(caminho); },
         "Rejeicao 1;<cStat>1</cStat><cStat>1"},
        {"erro da carta de correcao", [&] { return nfe::cce::LinhasErro(caminho); }, "Rejeicao 1;<cStat>1</cStat><cStat>1"},
        {"erro da consulta da situacao", [&] { return nfe::consulta::LinhasErro(caminho); }, "Rejeicao 1"},
        {"resposta da consulta da situacao", [&] { return nfe::consulta::LinhasXml(caminho); },
         "cStat>1"},
        {"resposta do cancelamento", [&] {
             const auto r = nfe::cancelamento::LeResposta(caminho);
             return r ? r->campos : QStringList();
         },
         "Rejeicao 1"},
        {"visor de LOGs", [&] {
             VisorArquivo v;
             v.Navigate(caminho);
             return v.toPlainText().split(u'\n');
         },
         "Rejeicao 1;<cStat>1</cStat><cStat>1"},
    };
    for (const auto& l : leitores) {
        SCOPED_TRACE(l.nome);
        const QStringList linhas = l.le();
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_EQ(linhas.front(), l.primeira);
        EXPECT_TRUE(linhas.back().contains(total)) << linhas.back().left(300).toStdString();
        EXPECT_LE(linhas.join(u'\n').size(), nfe::estado::kBytesMostrados + 200);
    }
    // The voiding's answer, shown as the fields of its last line: the last line of its start.
    EXPECT_LE(nfe::inut::LinhasResposta(caminho).join(u';').size(), nfe::estado::kBytesMostrados);
    // The letter's answer, shown as its status pieces: those of its start only.
    const QStringList pecas = nfe::cce::LinhasResposta(caminho);
    EXPECT_EQ(pecas.value(0), "1");
    EXPECT_LE(pecas.size(), 100);

    // Given to neither request that could own it (the put-aside every wait and hand-over shares):
    // kept by its start and its size, gone, and shown cut with the whole's size.
    const auto b = a.inst.banco();
    const qint64 entrega = nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123", kChave);
    EXPECT_TRUE(nfe::estado::PoeDeLadoRespostaIncerta(*b, QStringLiteral("nf_entregas"), entrega, caminho));
    EXPECT_FALSE(fs::FileExists(caminho));
    EXPECT_EQ(b->Scalar("select length(texto) from respostas_incertas").toLongLong(), nfe::estado::kBytesMostrados);
    EXPECT_EQ(b->Scalar("select tamanho from respostas_incertas").toLongLong(), gigabyte);
    QStringList mostradas;
    for (const auto& r : nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123"))
        mostradas << nfe::estado::LinhasRespostaIncerta(r);
    ASSERT_GE(mostradas.size(), 3);
    EXPECT_EQ(mostradas.at(1), "    Rejeicao 1;<cStat>1</cStat><cStat>1");
    EXPECT_TRUE(mostradas.at(mostradas.size() - 2).contains(total)) << mostradas.at(mostradas.size() - 2).toStdString();
    // No reader held anything near the report's size.
    EXPECT_LT(PicoDeMemoria() - antes, 256L * 1024);
}

}  // namespace incertas_mostradas
