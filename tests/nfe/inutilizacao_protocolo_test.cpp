// A voided number is kept under the day of the authority's protocol (the answer's dhRecbto, the day
// and time the authority received the request), however late its answer is read: by the voiding
// window at once, by "NF Pendentes" after the window's wait was given up, or after the clerk gave
// the number up. Where the answer states no readable day, the day it is read. A number given up
// and never answered keeps the day it was given up, and no invoice row.
#include "estrada_janela.h"

#include "fiscalfiles/efd_contribuicoes.h"
#include "nfe/esquema_pedido.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfpendente.h"
#include "nfe/inutilizacao.h"
#include "reports/historico_nfs.h"
#include "support/escolhas_efd.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace emissao {

namespace {

// "Solicitar" of number n of series 1 as the voiding window hands it over: the request written
// into the monitor's send folder and its hand-over recorded. Returns the identifier.
QString Solicita(const db::DatabasePtr& b, const QString& n)
{
    nfe::inut::Pedido p;
    p.cUF = "35";
    p.cnpj = "12345678000195";
    p.tpAmb = Var.Ambiente;
    p.hoje = clk::Date();
    p.serie = "1";
    p.numero = n;
    const QString id = nfe::inut::Identificador(p);
    const QString r = nfe::inut::Entrega(b, "1", n, id, [&]() -> QString {
        QString erro;
        return nfe::GravaPedido(fs::Resolve(nfe::inut::ArquivoPedido(id)),
                                (nfe::inut::LinhasPedido(p).join("\r\n") + "\r\n").toUtf8(), &erro)
                   ? QString()
                   : erro;
    });
    EXPECT_EQ(r, "");
    return id;
}

// The authority's receipt taken out of the answers the monitor filed for id: the archive and the
// text answer as a monitor writes them without it.
void TiraRecebimento(const QString& id, const QDate& mes)
{
    static const QRegularExpression dh("<dhRecbto>[^<]*</dhRecbto>");
    static const QRegularExpression peca(";\\d{4}-\\d{2}-\\d{2}T[^;\\r\\n]*");
    for (const QString& arquivo : {nfe::inut::ArquivoConfirmacao(mes, id), nfe::inut::ArquivoResposta(id)}) {
        QFile f(fs::Resolve(arquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        QString texto = QString::fromLatin1(f.readAll());
        f.close();
        texto.remove(dh).remove(peca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toLatin1());
    }
}

QString Linha(const db::DatabasePtr& b, const char* sql)
{
    return b->Scalar(QString::fromLatin1(sql)).toString();
}

// The month's EFD-Contribuições as its window writes it; its C100 records.
QStringList C100DoMes(EstradaJanela& e, const QDate& inicio)
{
    // The accountant the file names, as the company's register holds it.
    e.inst.banco()->Execute("update empresa set inscmun = '98765', nmcont = 'JOSE CONTADOR', cpfcont = '123.456.789-09', "
                            "crc = '1SP123456', cnpjcont = '11.222.333/0001-81', cepcont = '01310-100', "
                            "ruacont = 'AV PAULISTA', nrcont = '1000', bairrocont = 'BELA VISTA', "
                            "fonecont = '1133334444', email = 'contador@exemplo.com.br', cdcidcont = '3550308'");
    const QString arquivo = e.inst.dados() + "sped_" + inicio.toString("MMyyyy") + ".txt";
    const efd::Resultado r = efd::Gera(*e.inst.banco(), EscolhasEfdDoMes(inicio, "2 - Cumulativa"), arquivo);
    EXPECT_TRUE(r.completo) << r.erro.toStdString();
    return text::ReadAllLines(arquivo).value_or(QStringList()).filter(QRegularExpression("^\\|C100\\|"));
}

const QString kC100Inutilizada = "|C100|1|0||55|05|1|1|" + QString("|").repeated(21);

}  // namespace

// Number 1 of series 1, its voiding handed over on one day and its answer read on another. The
// row voided carries the day of the authority's receipt in every case where the answer states
// it; the day it was read where it does not; a number given up and never answered has no row.
TEST(InutilizacaoProtocolo, AVoidedNumberIsKeptUnderTheDayOfTheAuthoritysProtocol)
{
    enum Leitura { Confirmar, Pendentes };
    struct Caso {
        const char* nome;
        QDateTime pedido;        // "Solicitar", and the authority's receipt
        qint64 atraso;           // seconds until the monitor writes the answer (-1: never)
        Leitura leitura;         // CONFIRMAR as the answer lands, or "NF Pendentes" at lida
        QDateTime lida;
        QDate iniciada;          // an invoice begun on the number that day (invalid: none)
        QDateTime desistencia;   // the number given up (invalid: not)
        bool semRecebimento;     // the answer states no receipt
        const char* dte;         // the voided row's day ("": no row)
        const char* registrado;  // the number given up, that day ("": not given up)
    } casos[] = {
        {"espera encerrada, lida pelas NF Pendentes no mes seguinte", QDateTime(QDate(2026, 10, 31), QTime(23, 50)), 120,
         Pendentes, QDateTime(QDate(2026, 11, 1), QTime(8, 0)), {}, {}, false, "2026-10-31", ""},
        {"lida na hora, resposta gravada depois da meia-noite", QDateTime(QDate(2026, 10, 31), QTime(23, 59, 50)), 20,
         Confirmar, QDateTime(QDate(2026, 11, 1), QTime(0, 0, 10)), {}, {}, false, "2026-10-31", ""},
        {"lida na hora, no mesmo dia", QDateTime(QDate(2026, 10, 1), QTime(0, 0)), 0, Confirmar,
         QDateTime(QDate(2026, 10, 1), QTime(0, 0)), {}, {}, false, "2026-10-01", ""},
        {"desistida em 12/11, aceita em 10/11, lida em 01/12", QDateTime(QDate(2026, 11, 10), QTime(10, 0)),
         QDateTime(QDate(2026, 11, 10), QTime(10, 0)).secsTo(QDateTime(QDate(2026, 12, 1), QTime(8, 0))), Pendentes,
         QDateTime(QDate(2026, 12, 1), QTime(8, 0)), {}, QDateTime(QDate(2026, 11, 12), QTime(10, 0)), false,
         "2026-11-10", ""},
        {"NF-e iniciada em 15/10, inutilizada em 03/11", QDateTime(QDate(2026, 11, 3), QTime(10, 0)), 0, Confirmar,
         QDateTime(QDate(2026, 11, 3), QTime(10, 0)), QDate(2026, 10, 15), {}, false, "2026-11-03", ""},
        {"NF-e iniciada em 30/10, lida pelas NF Pendentes em 02/11", QDateTime(QDate(2026, 10, 31), QTime(23, 50)), 120,
         Pendentes, QDateTime(QDate(2026, 11, 2), QTime(9, 0)), QDate(2026, 10, 30), {}, false, "2026-10-31", ""},
        {"nunca respondida, desistida em 12/11", QDateTime(QDate(2026, 11, 10), QTime(10, 0)), -1, Pendentes,
         QDateTime(QDate(2026, 12, 1), QTime(8, 0)), {}, QDateTime(QDate(2026, 11, 12), QTime(10, 0)), false, "",
         "2026-11-12"},
        // Never dated by the day it is read: nothing recorded, the clerk told once.
        {"resposta sem dhRecbto, lida pelas NF Pendentes", QDateTime(QDate(2026, 10, 31), QTime(23, 50)), 120, Pendentes,
         QDateTime(QDate(2026, 11, 1), QTime(8, 0)), {}, {}, true, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela e;
        DialogScript d;
        const auto b = e.inst.banco();
        if (c.iniciada.isValid()) {
            e.relogio.Set(QDateTime(c.iniciada, QTime(9, 0)));
            frmsaida w;
            e.digita(w);
            ASSERT_EQ(e.nota("dte"), db::DateIso(c.iniciada));
            ASSERT_EQ(e.inst.estoque("7891"), 98);
        }
        e.monitor->Para();
        e.respostas->inutilizacao.responde = c.atraso >= 0;
        e.respostas->inutilizacao.atraso = static_cast<int>(std::max<qint64>(c.atraso, 0));
        e.relogio.Set(c.pedido);
        const QString id = Solicita(b, "1");
        e.monitor->Processa();  // the authority receives the request
        if (c.desistencia.isValid()) {
            e.relogio.Set(c.desistencia);
            ASSERT_EQ(nfe::inut::RegistraNaoUtilizado(b, "1", "1", clk::Date(), "MARIA"), "");
        }
        if (c.atraso >= 0) {
            e.relogio.Set(c.pedido.addSecs(c.atraso));
            e.monitor->Processa();  // the answer lands
            if (c.semRecebimento)
                TiraRecebimento(id, clk::Date());
        }
        e.relogio.Set(c.lida);
        if (c.leitura == Confirmar) {
            // CONFIRMAR: the state read first may have recorded this very acceptance already.
            const QString r = nfe::inut::RegistraArquivada(
                b, fs::Resolve(nfe::inut::ArquivoConfirmacao(clk::Date(), id)), "1", "1", clk::Date());
            EXPECT_TRUE(r.isEmpty() || r.contains("rejeição 256")) << r.toStdString();
            EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "1"), nfe::inut::Situacao::Inutilizada);
        } else {
            nfe::inut::RegistraInutilizacoesArquivadas(*b, clk::Date());
        }
        EXPECT_EQ(Linha(b, "select group_concat(dte || '|' || ok) from nf_dados where nfnr = '1'"),
                  *c.dte ? QString::fromLatin1(c.dte) + "|I" : QString());
        EXPECT_EQ(Linha(b, "select group_concat(registrado) from nf_nao_utilizados where nfnr = '1'"),
                  QString::fromLatin1(c.registrado));
        if (c.iniciada.isValid()) {
            EXPECT_EQ(e.inst.estoque("7891"), 100);
        }
        const QStringList avisos = nfe::estado::AvisosNaoMostrados(b);
        if (c.semRecebimento) {
            ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
            EXPECT_TRUE(avisos[0].startsWith("NF 1/1: a resposta da SEFAZ que inutiliza o número (")) << avisos[0].toStdString();
            EXPECT_TRUE(avisos[0].contains(") não traz o dia do protocolo. Nada foi gravado por ela")) << avisos[0].toStdString();
        }
        // Read again on a later day: the row keeps its day, and nothing is told again.
        e.relogio.Set(c.lida.addDays(40));
        nfe::inut::RegistraInutilizacoesArquivadas(*b, clk::Date());
        EXPECT_EQ(Linha(b, "select group_concat(dte) from nf_dados where nfnr = '1'"), QString::fromLatin1(c.dte));
        if (c.semRecebimento) {
            EXPECT_TRUE(nfe::estado::AvisosNaoMostrados(b).isEmpty());
        }
    }
}

// The authority's receipt as its answers write it: the day in the offset the authority wrote, and
// nothing that is not a date with its time.
TEST(InutilizacaoProtocolo, TheDayOfTheReceiptIsReadAsTheAuthorityWroteIt)
{
    struct Caso {
        const char* texto;
        QDate dia;
    } casos[] = {
        {"2026-10-31T23:52:00-03:00", QDate(2026, 10, 31)},
        {"2026-11-01T00:00:00-03:00", QDate(2026, 11, 1)},
        {"2026-11-01T02:52:00Z", QDate(2026, 11, 1)},
        {" 2026-12-31T23:59:59-02:00 ", QDate(2026, 12, 31)},
        {"2026-10-31", QDate()},
        {"31/10/2026 23:52:00", QDate()},
        {"2026-02-30T10:00:00-03:00", QDate()},
        {"Inutilizacao de numero homologado", QDate()},
        {"", QDate()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(nfe::inut::DiaDoRecebimento(QString::fromLatin1(c.texto)), c.dia);
    }
}

// The clerk's walk: Movimento > Inutilização, series 1, number 1, INUTILIZAR on 31/10/2026 at
// 23:50, "Tempo limite esgotado! Aguardar?" No; the monitor answers 102 at 23:52; "NF Pendentes"
// opened on 01/11 records the voiding. October's EFD-Contribuições declares the number voided
// (C100, situation 05) and November's does not; the period's listing of October shows it.
TEST(InutilizacaoProtocolo, ALateAnswerReadInTheNextMonthIsDeclaredInTheMonthOfItsProtocol)
{
    EstradaJanela e;
    DialogScript d;
    e.relogio.Set(QDateTime(QDate(2026, 10, 31), QTime(23, 50)));
    e.respostas->inutilizacao.atraso = 120;
    {
        frminutilizanfe v;
        v.Load();
        v.txtSerie->setText("1");
        v.txtnfi->setText("1");
        d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
        v.Command1_Click();
        EXPECT_EQ(v.List1->item(v.List1->count() - 1)->text(), "Abortado");
    }
    ASSERT_EQ(e.inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0);
    e.monitor->Para();
    e.relogio.Set(QDateTime(QDate(2026, 10, 31), QTime(23, 52)));
    e.monitor->Processa();
    e.relogio.Set(QDateTime(QDate(2026, 11, 1), QTime(8, 0)));
    {
        frmnfpendente w;
        ASSERT_TRUE(w.Load());
    }
    EXPECT_EQ(e.nota("dte || '|' || ok || '|' || motivo"), "2026-10-31|I|NF Inutilizada");
    EXPECT_EQ(C100DoMes(e, QDate(2026, 10, 1)), QStringList(kC100Inutilizada));
    EXPECT_EQ(C100DoMes(e, QDate(2026, 11, 1)), QStringList());
    const QStringList outubro =
        histnfs::ListaPeriodo(*e.inst.banco(), u'0', {QDate(2026, 10, 1), QDate(2026, 10, 31)}, QString());
    const QStringList novembro =
        histnfs::ListaPeriodo(*e.inst.banco(), u'0', {QDate(2026, 11, 1), QDate(2026, 11, 30)}, QString());
    const auto numero1 = [](const QStringList& linhas) {
        const QString inicio = histnfs::Texto("1", histnfs::kLarguraNumero);
        return std::count_if(linhas.begin(), linhas.end(), [&](const QString& l) { return l.startsWith(inicio); });
    };
    EXPECT_EQ(numero1(outubro), 1) << outubro.join("\n").toStdString();
    EXPECT_EQ(numero1(novembro), 0) << novembro.join("\n").toStdString();
}

}  // namespace emissao
