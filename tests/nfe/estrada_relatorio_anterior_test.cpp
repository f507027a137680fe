// An earlier emission's late report on the clerk's own road: the invoice sent through its window,
// numbered by the monitor and never answered further, the wait given up and the status query
// answering that the authority does not hold the key; corrected and sent again. The first
// request's error report, whenever and however it lands, is that request's: the second request's
// wait goes on to its own answer. And a request the monitor lost takes the next request's
// refusal at most once: after the status query, a request's own refusal is shown as such.
#include "estrada_janela.h"

#include "nfe/entregas_nfe.h"
#include "nfe/frmnfe_erro.h"
#include "support/resposta_assentada.h"

#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

namespace emissao {

namespace {

const QByteArray kSchema = "Rejeicao: Falha no Schema XML da NF-e\r\n";
const QString kAnterior =
    QString::fromUtf8("Relatório de erro de um envio anterior desta chave (não é o retorno deste envio):");

// The first request: numbered by the monitor (batch 1, read by the follow-up) and let out of its
// processing folder, then nothing more; No to the wait; "CONSULTAR NFe" answers 217. Its key.
QString PrimeiroSemRetorno(EstradaJanela& e, frmsaida& w, DialogScript& d)
{
    standin::RespostaEmissao numera;
    numera.etapas = 1;
    numera.atraso = 10;
    numera.linhaLote = "1;2026-06-01T09:30:10";
    numera.liberaNoLote = true;
    e.monitor->DefinePadrao(numera);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    e.naoConsta(chave);
    return chave;
}

// The clerk corrects the gross weight on the carrier tab.
void CorrigePeso(frmsaida& w, const QString& peso)
{
    w.SSTab1->setCurrentIndex(3);
    w.txtpb->setText(peso);
    w.Command5->click();
}

// The first request lost as PrimeiroSemRetorno leaves it, the gross weight corrected, and the
// monitor set to authorise the second request 14 s after it takes it. The first's error report's
// path.
QString SegundoACaminho(EstradaJanela& e, frmsaida& w, DialogScript& d)
{
    const QString erro = nfe::ArquivoErroNfe(PrimeiroSemRetorno(e, w, d));
    CorrigePeso(w, "3,500");
    standin::RespostaEmissao autorizada;
    autorizada.atraso = 14;
    e.monitor->DefinePadrao(autorizada);
    return erro;
}

// Writes bytes in place at caminho, as a monitor writing a report does, its time written
// segundos ago.
void EscreveNoLugar(const QString& caminho, const QByteArray& bytes, int segundos = 0)
{
    QFile f(fs::Resolve(caminho));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-segundos), QFileDevice::FileModificationTime));
}

const QString kIncerto = QString::fromUtf8(
    "O relatório de erro não traz o lote nem o digesto deste envio: a NF-e continua aguardando o retorno da SEFAZ. "
    "Consulte a situação (CONSULTAR NFe).");

int Devidas(EstradaJanela& e)
{
    return e.inst.banco()->Scalar("select anteriores from nf_entregas where tipo = 'NFE' order by rowid desc limit 1").toInt();
}

}  // namespace

// The first request's report ("Rejeicao: Falha no Schema XML da NF-e") lands before the monitor
// numbers the second: whole before it is sent (put aside by the hand-over, charged to the first, its
// text kept with the first's record and shown once by the second's wait), still being written as it
// is sent (left by the hand-over, read by the wait), or naming the first request's batch while the
// second waits (kept with the first's record as shown). The second's wait goes on: no error viewer,
// the report told as an earlier request's, and the second's own authorisation shown and recorded.
TEST(EstradaRelatorioAnterior, AnEarlierEmissionsLateReportNeverEndsTheResentInvoicesWait)
{
    enum class Chegada { InteiroAntes, SendoEscrito, NomeiaOLote1, NomeiaOLote1Longo };
    struct Caso {
        const char* nome;
        Chegada chegada;
        int devidas;       // what the second request owes earlier ones as its wait begins
        bool contadoNaEspera;  // the wait tells the clerk of the report as the earlier request's
        // The report names no request, read while the first is owed its answer: either could own
        // it, and it is given to neither. Shown labelled so, it ends the window's follow-up, and
        // the second's authorisation is recorded by the owner once the monitor files it.
        bool incerto = false;
        bool daEntrega = false;  // put aside by the hand-over, shown by the wait from what was kept
    } casos[] = {
        {"inteiro antes do envio", Chegada::InteiroAntes, 0, false, false, true},
        {"sendo escrito no envio", Chegada::SendoEscrito, 1, false, true},
        {"nomeia o lote do primeiro", Chegada::NomeiaOLote1, 1, true},
        // 60 lines of 300 characters: the list shows a bounded part of it, saying it was cut.
        {"nomeia o lote do primeiro, longo", Chegada::NomeiaOLote1Longo, 1, true},
    };
    QByteArray longo = "Lote: 000000000000001 - " + kSchema;
    for (int i = 0; i < 60; ++i)
        longo += "Linha " + QByteArray::number(i + 1) + " " + QByteArray(300, 'x') + "\r\n";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString erro = SegundoACaminho(e, w, d);
        if (c.chegada == Chegada::InteiroAntes)
            EscreveNoLugar(erro, kSchema, 60);
        else if (c.chegada == Chegada::SendoEscrito)
            EscreveNoLugar(erro, kSchema.left(12), 60);  // its first pass, stood a while
        // The monitor writes the rest of it while the hand-over looks at it.
        nfe::estado::SetPausaRespostasTestHook([&] {
            if (c.chegada == Chegada::SendoEscrito)
                EscreveNoLugar(erro, kSchema);
        });

        QString erroMostrado;
        d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
            erroMostrado = v.WB->toPlainText();
            return 0;
        });
        // The request written, before its wait begins.
        frmgeraxml::AbreMonitor() = [&](const nfe::EntregaMonitor& entrega) {
            EXPECT_EQ(Devidas(e), c.devidas);
            switch (c.chegada) {
            case Chegada::InteiroAntes:
                EXPECT_FALSE(fs::FileExists(erro));  // read, charged, and gone once the request left
                break;
            case Chegada::SendoEscrito:
                // Neither read nor removed: it waits for the wait.
                EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), kSchema);
                break;
            case Chegada::NomeiaOLote1:
                EscreveNoLugar(erro, "Lote: 000000000000001 - " + kSchema);
                break;
            case Chegada::NomeiaOLote1Longo:
                EscreveNoLugar(erro, longo);
                break;
            }
            nfe::AbreMonitorEmissao(entrega);
        };
        d.queueInput("1");
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
            EXPECT_EQ(temLinha(m.List1, "NF-e AUTORIZADA!"), !c.incerto);
            EXPECT_EQ(temLinha(m.List1, kAnterior), c.contadoNaEspera);
            EXPECT_EQ(temLinha(m.List1, kIncerto), c.incerto);
            EXPECT_EQ(temLinha(m.List1, QString::fromUtf8("Resposta de um envio anterior desta chave (%1): não é o "
                                                          "retorno deste envio:")
                                            .arg(QFileInfo(erro).fileName())),
                      c.daEntrega);
            // The report's own line, once: by the hand-over's keeping or the wait's reading.
            EXPECT_EQ(temLinha(m.List1, "    Rejeicao: Falha no Schema XML da NF-e"), c.daEntrega);
            EXPECT_FALSE(fs::FileExists(erro));
            int mostradas = 0, cortadas = 0;
            for (int i = 0; i < m.List1->count(); ++i) {
                const QString linha = m.List1->item(i)->text();
                mostradas += linha.startsWith("    Linha ") ? 1 : 0;
                cortadas += linha.contains("[... resposta cortada na tela") ? 1 : 0;
                EXPECT_LE(linha.size(), nfe::estado::kCaracteresMostrados + 20);
            }
            EXPECT_EQ(cortadas, c.chegada == Chegada::NomeiaOLote1Longo ? 1 : 0);
            if (c.chegada == Chegada::NomeiaOLote1Longo) {
                EXPECT_EQ(mostradas, nfe::estado::kLinhasMostradas - 1);
                EXPECT_TRUE(temLinha(m.List1, "    Linha 39 " + QString(nfe::estado::kCaracteresMostrados - 9, 'x') +
                                                  " [...]"));
            }
            m.Command4->click();
            return 0;
        });
        e.semEmail(d);
        w.Command6->click();
        frmgeraxml::AbreMonitor() = nullptr;
        nfe::estado::SetPausaRespostasTestHook(nullptr);
        if (c.incerto) {
            EXPECT_EQ(erroMostrado.toUtf8(), QByteArray(kSchema).replace("\r", ""));
            EXPECT_EQ(e.inst.banco()->Scalar("select texto from respostas_incertas").toByteArray(), kSchema);
            // Nothing recorded on it: the first is still owed its answer, the second still out.
            EXPECT_EQ(Devidas(e), 1);
            EXPECT_TRUE(e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid desc limit 1").isNull());
            e.respondeDepois(Var.PastaAutorizados + "nunca");
            nfe::estado::RegistraDesfechosPendentes(e.inst.banco());
        } else {
            EXPECT_EQ(erroMostrado, "");
            // The first request's answer is read: it is owed nothing more.
            EXPECT_EQ(Devidas(e), 0);
        }
        EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
        EXPECT_EQ(e.nota("pb").toDouble(), 3.5);
        if (c.chegada == Chegada::NomeiaOLote1 || c.chegada == Chegada::NomeiaOLote1Longo) {
            EXPECT_EQ(e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid limit 1").toString(),
                      "erro do monitor (lido no envio seguinte)");
        }
        // What was read of an earlier request's report is kept with the first request's record, shown.
        if (!c.incerto) {
            EXPECT_EQ(e.inst.banco()
                          ->Scalar("select count(*) from respostas_incertas where entrega = (select min(rowid) from "
                                   "nf_entregas) and mostrada = 1")
                          .toInt(),
                      1);
            EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from respostas_incertas").toInt(), 1);
        }
    }
}

// The first request numbered and lost by the monitor; 217. Sent again, the monitor refuses the
// second request with a report that names no request: the first, owed its answer, could own it as
// well as the second, so it is given to neither. The clerk is shown it once, labelled so (never as
// this request's refusal, nor as the earlier one's), nothing is recorded on it, and "CONSULTAR NFe"
// (217) is the way out. Sent a third time at once and refused the same way: the same; and so a
// fourth time over an hour later: no clock ends what the lost requests are owed, so the refusal is
// still shown labelled and nothing is recorded on it.
TEST(EstradaRelatorioAnterior, ARequestTheMonitorLostDoesNotTakeEveryLaterRefusal)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = PrimeiroSemRetorno(e, w, d);
    standin::RespostaEmissao recusa;
    recusa.erro = true;
    recusa.atraso = 5;
    e.monitor->DefinePadrao(recusa);
    QString erroMostrado;
    d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
        erroMostrado = v.WB->toPlainText();
        return 0;
    });
    const auto ultimoDesfecho = [&] {
        return e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid desc limit 1");
    };

    struct Envio {
        const char* nome;
        const char* peso;
        int devidas;     // what the request owes earlier ones as it is handed over
    } envios[] = {
        {"segundo", "3,500", 1},
        {"terceiro, logo depois", "4,000", 2},
        {"quarto, passada a hora", "4,500", 3},
    };
    for (const Envio& v : envios) {
        SCOPED_TRACE(v.nome);
        if (v.devidas == 3)
            e.relogio.Advance(61 * 60);
        erroMostrado.clear();
        CorrigePeso(w, v.peso);
        d.queueInput("1");
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_EQ(Devidas(e), v.devidas);
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
            EXPECT_FALSE(temLinha(m.List1, kAnterior));
            EXPECT_TRUE(temLinha(m.List1, kIncerto));
            m.Command4->click();
            return 0;
        });
        w.Command6->click();
        d.verify();
        EXPECT_TRUE(erroMostrado.contains("Rejeicao: Falha no Schema XML da NF-e")) << erroMostrado.toStdString();
        EXPECT_EQ(e.nota("ok"), "N");
        // Nothing recorded on it; a copy kept with the request.
        EXPECT_TRUE(ultimoDesfecho().isNull());
        EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from respostas_incertas where entrega = (select max(rowid) "
                                         "from nf_entregas)").toInt(),
                  1);
        e.naoConsta(chave);
        EXPECT_FALSE(ultimoDesfecho().isNull());
    }
}

// The window removes a report only as it read it. The first request's report (naming its batch)
// read in the second's wait and charged to it: as it goes, the monitor writes the name anew with
// the second's own report, which stays and ends the second's wait, shown as its own. And this
// request's own report shown to the clerk: while the clerk reads it the monitor writes the name
// anew; once the viewer closes, the new report still lies there for the next reading.
TEST(EstradaRelatorioAnterior, AReportWrittenAnewAsTheWindowRemovesTheOneItReadStays)
{
    const QByteArray novo = "Rejeicao: Falha na conexao com a SEFAZ (ESCRITO DE NOVO)\r\n";
    {
        SCOPED_TRACE("relatorio do pedido anterior");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString erro = SegundoACaminho(e, w, d);
        int escritas = 0;
        nfe::estado::SetAntesDaRetiradaTestHook([&](const QString& caminho) {
            if (escritas++ == 0)
                EscreveNoLugar(caminho, novo, 60);
        });
        QString erroMostrado;
        d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
            erroMostrado = v.WB->toPlainText();
            return 0;
        });
        frmgeraxml::AbreMonitor() = [&](const nfe::EntregaMonitor& entrega) {
            EscreveNoLugar(erro, "Lote: 000000000000001 - " + kSchema);
            nfe::AbreMonitorEmissao(entrega);
        };
        d.queueInput("1");
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
            EXPECT_FALSE(temLinha(m.List1, "NF-e AUTORIZADA!"));
            m.Command4->click();
            return 0;
        });
        w.Command6->click();
        frmgeraxml::AbreMonitor() = nullptr;
        nfe::estado::SetAntesDaRetiradaTestHook(nullptr);
        EXPECT_EQ(escritas, 1);
        EXPECT_EQ(erroMostrado.toUtf8(), QByteArray(novo).replace("\r", ""));
        EXPECT_EQ(e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid limit 1").toString(),
                  "erro do monitor (lido no envio seguinte)");
        EXPECT_EQ(e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid desc limit 1").toString(),
                  "erro do monitor");
        EXPECT_EQ(Devidas(e), 0);
    }
    {
        SCOPED_TRACE("relatorio deste pedido");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        standin::RespostaEmissao recusa;
        recusa.erro = true;
        recusa.atraso = 5;
        e.monitor->DefinePadrao(recusa);
        const QString chave = e.digita(w);
        const QString erro = nfe::ArquivoErroNfe(chave);
        QString erroMostrado;
        d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
            erroMostrado = v.WB->toPlainText();
            EscreveNoLugar(erro, novo);  // the monitor writes the name anew as the clerk reads
            return 0;
        });
        d.queueInput("1");
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
            m.Command4->click();
            return 0;
        });
        w.Command6->click();
        EXPECT_TRUE(erroMostrado.contains("Rejeicao: Falha no Schema XML da NF-e")) << erroMostrado.toStdString();
        EXPECT_EQ(e.inst.banco()->Scalar("select desfecho from nf_entregas order by rowid desc limit 1").toString(),
                  "erro do monitor");
        EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), novo);
    }
}

// The first request's report, naming no request, lands in the second's wait as a gigabyte (its
// first line written, the rest a hole the file system never stores): either request could own it.
// The wait reads its start and size only: it keeps that with the second's record, shows it cut with
// the whole's size, and never holds anything near the report's size.
TEST(EstradaRelatorioAnterior, AReportOfAGigabyteInTheWaitIsReadOnlyForWhatIsShown)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString erro = SegundoACaminho(e, w, d);
    const qint64 gigabyte = qint64(1) << 30;
    QString erroMostrado;
    d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
        erroMostrado = v.WB->toPlainText();
        return 0;
    });
    frmgeraxml::AbreMonitor() = [&](const nfe::EntregaMonitor& entrega) {
        QFile f(fs::Resolve(erro));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(kSchema), kSchema.size());
        EXPECT_TRUE(f.resize(gigabyte));
        f.close();
        nfe::AbreMonitorEmissao(entrega);
    };
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const long antes = uso.ru_maxrss;
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
        EXPECT_TRUE(temLinha(m.List1, kIncerto));
        m.Command4->click();
        return 0;
    });
    w.Command6->click();
    frmgeraxml::AbreMonitor() = nullptr;
    getrusage(RUSAGE_SELF, &uso);
    EXPECT_LT(uso.ru_maxrss - antes, 256L * 1024);
    EXPECT_TRUE(erroMostrado.startsWith("Rejeicao: Falha no Schema XML da NF-e"))
        << erroMostrado.left(200).toStdString();
    EXPECT_TRUE(erroMostrado.contains(QString::number(gigabyte) + " bytes ao todo"));
    const auto b = e.inst.banco();
    EXPECT_EQ(b->Scalar("select length(texto) from respostas_incertas").toLongLong(), nfe::estado::kBytesMostrados);
    EXPECT_EQ(b->Scalar("select tamanho from respostas_incertas").toLongLong(), gigabyte);
    EXPECT_EQ(b->Scalar("select entrega from respostas_incertas").toLongLong(),
              b->Scalar("select max(rowid) from nf_entregas").toLongLong());
    EXPECT_EQ(Devidas(e), 1);
}

// The authority refused the first request (539) after its wait was given up, its result lying under
// the receipt when the invoice is sent again. The hand-over reads it and keeps its text with the
// first request's record (the digest it echoes is the first's) before it goes; the second's wait
// shows it once, labelled as an earlier request's answer, and goes on to its own authorisation.
TEST(EstradaRelatorioAnterior, AnEarlierRefusalLyingAtTheHandOverIsShownInTheNextWait)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    standin::RespostaEmissao rejeitada;
    rejeitada.cStat = "539";
    rejeitada.atraso = 40;  // the batch within the wait, its receipt and result after it
    rejeitada.linhaLote = "1;2026-06-01T09:30:40";
    e.monitor->DefinePadrao(rejeitada);
    e.digita(w);
    e.enviaEDesiste(w, d);
    const QString resultado = nfe::ArquivoResultado("2");
    ASSERT_TRUE(e.respondeDepois(resultado));
    ASSERT_TRUE(assentada::Assenta(resultado));
    const QString rotulo =
        QString::fromUtf8("Resposta de um envio anterior desta chave (%1): não é o retorno deste envio:")
            .arg(QFileInfo(resultado).fileName());

    standin::RespostaEmissao autorizada;
    autorizada.atraso = 15;
    autorizada.linhaLote = "1;2026-06-01T09:40:15";
    e.monitor->DefinePadrao(autorizada);
    e.monitor->Inicia();
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
        EXPECT_TRUE(temLinha(m.List1, rotulo));
        EXPECT_TRUE(temLinha(m.List1, "NF-e AUTORIZADA!"));
        m.Command4->click();
        return 0;
    });
    e.semEmail(d);
    w.Command6->click();
    d.verify();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_FALSE(fs::FileExists(resultado));
    const auto b = e.inst.banco();
    EXPECT_EQ(b->Scalar("select count(*) from respostas_incertas").toInt(), 1);
    EXPECT_EQ(b->Scalar("select entrega from respostas_incertas").toLongLong(),
              b->Scalar("select min(rowid) from nf_entregas").toLongLong());
    EXPECT_TRUE(b->Scalar("select texto from respostas_incertas").toByteArray().contains("<cStat>539</cStat>"));
    EXPECT_EQ(b->Scalar("select mostrada from respostas_incertas").toInt(), 1);
}

}  // namespace emissao
