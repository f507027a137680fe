// Every reader of the monitor's answers judges a report whole by the owner's one rule, and gives a
// report that two requests could own to neither: the wait, the hand-over, the state reading a click
// runs before it, "NF Pendentes", the start and the package's reading; of the invoice's voiding and
// cancellation, and of the CT-e's cancellation and letter and the manifest's closing and
// cancellation. A report the monitor writes in two passes is never read for the whole at its first
// pass, and none of them ends a request on it.
#include "eventos_apoio.h"
#include "saidas_apoio.h"
#include "transport/cte_fixture.h"
#include "transport/mdfe_xml_apoio.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/eventos_consultados.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "support/resposta_anterior_mostrada.h"
#include "support/resposta_assentada.h"
#include "support/prazo.h"
#include "support/resposta_inapagavel.h"
#include "invoice/controle_dados.h"
#include "standin_uninfe_cte_eventos.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_eventos.h"

#include <QListWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace leitores {

namespace {

using eventos::kChave;
using nfe::estado::Pedido;

QString Id()
{
    return eventos::IdInutilizacao("31");
}

// The voiding of 1/123 as its window asks it on INUTILIZAR: the number's state read, then the
// request handed over, which the monitor takes at once.
QString PedeInutilizacao(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    if (QString r = nfe::inut::Recusa(b, nfe::inut::Acao::Solicitar, "1", "123"); !r.isEmpty())
        return r;
    return nfe::inut::Entrega(b, "1", "123", Id(), [] { return QString(); });
}

// The authority voids 1/123: its text answer in the return folder and its acceptance filed.
void Inutiliza(eventos::Ambiente& a)
{
    const QString resposta = nfe::inut::ArquivoResposta(Id());
    ASSERT_TRUE(a.monitor->Grava(resposta, "Inutilizacao processada\r\n102;Inutilizacao de numero homologado;"
                                           "131240000000001;2024-05-06T10:00:30-03:00\r\n"));
    ASSERT_TRUE(assentada::Assenta(resposta));
    const QByteArray n = "123";
    ASSERT_TRUE(a.monitor->Grava(
        nfe::inut::ArquivoConfirmacao(clk::Date(), Id()),
        "<ProcInutNFe><inutNFe><infInut><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><serie>1</serie><nNFIni>" + n +
            "</nNFIni><nNFFin>" + n + "</nNFFin></infInut></inutNFe><retInutNFe><infInut><tpAmb>2</tpAmb><cStat>102"
            "</cStat><CNPJ>12345678000195</CNPJ><serie>1</serie><nNFIni>" + n + "</nNFIni><nNFFin>" + n +
            "</nNFFin><dhRecbto>2024-05-06T10:00:30-03:00</dhRecbto><nProt>131240000000001</nProt></infInut>"
            "</retInutNFe></ProcInutNFe>"));
}

// The authority registers the cancellation of NF-e 1/123 (135), its answer in the return folder.
void Cancela(eventos::Ambiente& a)
{
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    ASSERT_TRUE(a.monitor->Grava(resposta, "2;STANDIN-1.0;135;Evento registrado e vinculado a NF-e;" + kChave.toLatin1() +
                                               ";110111;1;135240000000001;2024-05-06T10:00:30-03:00\r\n"));
    ASSERT_TRUE(assentada::Assenta(resposta));
}

// The status query finding NF-e 1/123 authorised with no event: the cancellation's wait ends
// unanswered (the monitor lost the request).
void EncerraPelaConsulta(eventos::Ambiente& a)
{
    const QString sit = a.pastas.retorno + kChave + "-sit.xml";
    ASSERT_TRUE(a.monitor->Grava(sit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\">"
                                      "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                      "<chNFe>" + kChave.toLatin1() + "</chNFe></retConsSitNFe>"));
    nfe::estado::RegistraEventosConsultados(a.inst.banco(), kChave, sit);
    fs::DeleteFile(sit);
}

// The cancellation of NF-e 1/123 handed over as its window hands it over, taken by the monitor at once.
void EntregaCancelamento(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    ASSERT_TRUE(nfe::cancelamento::PoeDeLadoNaEntrega(b, "1", "123", kChave).apagadas);
    ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::Cancelar,
                                      [&] {
                                          const nfe::estado::NaEntrega na = nfe::estado::PastasNaEntrega(
                                              nfe::cancelamento::ArquivoPedido(kChave), {});
                                          nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123",
                                                                              kChave, 0, 0, nullptr, na);
                                      }),
              "");
}

// The invoice row's state of 1/123 as stored, read without recording anything.
QString Ok(eventos::Ambiente& a)
{
    return a.inst.banco()
        ->Scalar("select coalesce(max(ok), '') from nf_dados where serie = '1' and nfnr = '123'")
        .toString()
        .trimmed();
}

// The reports kept with the NF-e requests of a kind of 1/123 given to neither request that could
// own them and not shown yet, as a window shows them.
QStringList Mostradas(eventos::Ambiente& a, Pedido tipo)
{
    QStringList textos;
    for (const auto& r : nfe::estado::MostraRespostasIncertas(*a.inst.banco(), tipo, "1", "123"))
        textos << nfe::estado::LinhasRespostaIncerta(r).join(u'\n');
    return textos;
}

QStringList Linhas(const QList<nfe::estado::RespostaIncerta>& incertas)
{
    QStringList textos;
    for (const auto& r : incertas)
        textos << nfe::estado::LinhasRespostaIncerta(r).join(u'\n');
    return textos;
}

// Where a kind's requests go out: the invoices' installation or the transport documents', the
// monitor stand-in writing only what the test has it write.
struct Cena {
    virtual ~Cena() = default;
    virtual standin::StandInUniNfe& monitor() = 0;
    virtual clk::TestClock& relogio() = 0;
};

struct CenaNfe : Cena {
    CenaNfe() : propria(std::make_unique<eventos::Ambiente>()), a(*propria) { a.monitor->Para(); }
    explicit CenaNfe(eventos::Ambiente& de) : a(de) {}
    standin::StandInUniNfe& monitor() override { return *a.monitor; }
    clk::TestClock& relogio() override { return a.relogio; }
    std::unique_ptr<eventos::Ambiente> propria;
    eventos::Ambiente& a;
};
eventos::Ambiente& Nfe(Cena& c)
{
    return static_cast<CenaNfe&>(c).a;
}

// The transport documents' installation, its clock on 12/05/2026: the company's CT-e 1/15 and
// manifest 1/5, both authorised by their owners.
struct CenaTransporte : Cena {
    struct Instalacao : CteInstall {
        Instalacao() : pastas(MdfeXmlInstall::PastasDoMonitor(programa())) { Var.PastaAcbrCte = monitor(); }
        standin::PastasUniNfe pastas;
    };
    CenaTransporte()
    {
        relogio_.SetFastTimers(true);
        chaveCte = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "15");
        inst.conhecimento("1", "15", "2026-05-12", "P", chaveCte, "TOMADOR LTDA", "24681357000140", 1500.0);
        EXPECT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", "15", chaveCte,
                                             inst.autorizado(QDate(2026, 5, 12), chaveCte)));
        const QVariantMap cab = MdfeXmlInstall::Cabecalho("5");
        QVariantMap c{{"serie", "1"}, {"mdfnr", "5"}, {"ok", "N"}};
        c.insert(cab);
        inst.linha("mdf", c);
        inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "5"}, {"ok", "N"}});
        inst.linha("mdfufper", {{"serie", "1"}, {"mdfnr", "5"}, {"ufper", "PR"}});
        inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", "5"}, {"cpf", "123.456.789-09"}, {"nmmot", "JOSE DA SILVA"}});
        chaveMdf = c.value("Chave").toString();
        inst.autorizaManifesto("5", chaveMdf);
        monitor_ = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        bancoCte = inst.cte();
        bancoMdf = inst.banco();
    }
    standin::StandInUniNfe& monitor() override { return *monitor_; }
    clk::TestClock& relogio() override { return relogio_; }
    clk::TestClock relogio_{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    Instalacao inst;
    std::unique_ptr<standin::StandInUniNfe> monitor_;
    QString chaveCte, chaveMdf;
    db::DatabasePtr bancoCte, bancoMdf;  // held open for the test's readings
};
CenaTransporte& Transporte(Cena& c)
{
    return static_cast<CenaTransporte&>(c);
}

// The request out of a kind, with the answers it still owes earlier requests of its name.
struct Aberta {
    qint64 id = 0;
    int anteriores = 0;
};

// A kind of request: the first request lost by the monitor, the second handed over owing the first
// its answer; the monitor's report under their name; the authority's outcome.
struct Tipo {
    const char* nome;
    std::function<std::unique_ptr<Cena>()> cena;
    std::function<void(Cena&)> prepara;
    std::function<void(Cena&)> entrega;
    std::function<void(Cena&)> encerra;  // ends the first request's wait unanswered
    std::function<QString(Cena&)> relatorio;
    std::function<void(Cena&)> registra;  // the authority's outcome lands
    std::function<bool(Cena&)> gravado;   // ... and is recorded (read as it is stored)
    std::function<std::optional<Aberta>(Cena&)> aberta;
    std::function<QStringList(Cena&)> mostradas;  // the reports given to neither, not shown yet
    const char* espera;                           // the reader that shows what the others leave

    // Its scene with the first request lost by the monitor, its wait ended, and the second handed
    // over owing the first its answer.
    std::unique_ptr<Cena> ComAnteriorDevido() const
    {
        std::unique_ptr<Cena> c = cena();
        prepara(*c);
        entrega(*c);  // lost by the monitor
        encerra(*c);
        entrega(*c);
        return c;
    }
};

// A kind's step on an invoices' installation a test holds.
void Passo(const std::function<void(Cena&)>& passo, eventos::Ambiente& a)
{
    CenaNfe c(a);
    passo(c);
}

std::unique_ptr<Cena> NovaCenaNfe()
{
    return std::make_unique<CenaNfe>();
}
std::unique_ptr<Cena> NovaCenaTransporte()
{
    return std::make_unique<CenaTransporte>();
}

std::function<std::optional<Aberta>(Cena&)> AbertaNfe(Pedido tipo)
{
    return [tipo](Cena& c) -> std::optional<Aberta> {
        const auto e = nfe::estado::EntregaAberta(*Nfe(c).inst.banco(), tipo, "1", "123");
        return e ? std::optional<Aberta>(Aberta{e->id, e->anteriores}) : std::nullopt;
    };
}

const Tipo kInutilizacao{
    "inutilizacao", NovaCenaNfe,
    [](Cena& c) {
        eventos::Ambiente& a = Nfe(c);
        a.inst.banco()->Execute("update empresa set cdUF = '31'");
        ASSERT_EQ(nfe::estado::RegistraDigitacao(a.inst.banco(), "1", "123"), "");
    },
    [](Cena& c) { ASSERT_EQ(PedeInutilizacao(Nfe(c)), ""); },
    // Its only way out is asking again.
    [](Cena&) {}, [](Cena&) { return nfe::inut::ArquivoErro(Id()); }, [](Cena& c) { Inutiliza(Nfe(c)); },
    [](Cena& c) { return Ok(Nfe(c)) == "I"; }, AbertaNfe(Pedido::Inutilizacao),
    [](Cena& c) { return Mostradas(Nfe(c), Pedido::Inutilizacao); }, "inutilizacao: leitura do estado antes da entrega"};

const Tipo kCancelamento{
    "cancelamento", NovaCenaNfe, [](Cena& c) { Nfe(c).gravaNota(); }, [](Cena& c) { EntregaCancelamento(Nfe(c)); },
    [](Cena& c) { EncerraPelaConsulta(Nfe(c)); },
    [](Cena&) { return nfe::cancelamento::ArquivoErroResposta(kChave); }, [](Cena& c) { Cancela(Nfe(c)); },
    [](Cena& c) { return Ok(Nfe(c)) == "C"; }, AbertaNfe(Pedido::Cancelamento),
    [](Cena& c) { return Mostradas(Nfe(c), Pedido::Cancelamento); }, "cancelamento: leitura do estado"};

// The correction letter 1 of NF-e 1/123 handed over as its window hands it over, taken by the monitor
// at once.
void EntregaCarta(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    ASSERT_TRUE(nfe::cce::PoeDeLadoNaEntrega(b, "1", "123", kChave, 1).apagadas);
    ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::CartaCorrecao,
                                      [&] {
                                          const nfe::estado::NaEntrega na =
                                              nfe::estado::PastasNaEntrega(nfe::cce::ArquivoPedido(kChave, 1), {});
                                          nfe::estado::RegistraPedidoEntregue(*b, Pedido::CartaCorrecao, "1", "123",
                                                                              kChave, 1, 0, nullptr, na);
                                      }),
              "");
}

// The authority registers letter 1 of NF-e 1/123 (135): its answer in the return folder, and the
// event the monitor files with the text registered.
void RegistraCarta(eventos::Ambiente& a)
{
    const QByteArray ch = kChave.toLatin1();
    const QByteArray ret = "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento "
                           "registrado e vinculado a NF-e</xMotivo><chNFe>" + ch + "</chNFe><tpEvento>110110</tpEvento>"
                           "<nSeqEvento>1</nSeqEvento><nProt>135240000000002</nProt></infEvento></retEvento>";
    const QString arquivo = nfe::cce::ArquivoEvento("052024", kChave, 1);
    ASSERT_TRUE(fs::CreateFolder(QFileInfo(arquivo).path(), true));
    ASSERT_TRUE(text::WriteFileAtomic(
        arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\"><evento versao=\"1.00\">"
                 "<infEvento><tpAmb>2</tpAmb><chNFe>" + ch + "</chNFe><dhEvento>2024-05-06T10:00:00-03:00</dhEvento>"
                 "<tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\"><descEvento>Carta de "
                 "Correcao</descEvento><xCorrecao>TEXTO REGISTRADO PELA SEFAZ</xCorrecao></detEvento></infEvento>"
                 "</evento>" + ret + "</procEventoNFe>"));
    const QString resposta = Var.PastaRetorno + nfe::cce::NomeResposta(kChave, 1);
    ASSERT_TRUE(a.monitor->Grava(resposta, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento versao=\"1.00\">"
                                           "<cStat>128</cStat>" + ret + "</retEnvEvento>"));
    ASSERT_TRUE(assentada::Assenta(resposta));
}

const Tipo kCartaNfe{
    "carta de correcao", NovaCenaNfe,
    [](Cena& c) {
        Nfe(c).gravaNota();
        nfe::cce::CriaTabelaCartaCorr(*Nfe(c).inst.banco());  // as the letter's window opens
    },
    [](Cena& c) { EntregaCarta(Nfe(c)); },
    [](Cena& c) { EncerraPelaConsulta(Nfe(c)); }, [](Cena&) { return Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1); },
    [](Cena& c) { RegistraCarta(Nfe(c)); },
    [](Cena& c) { return nfe::cce::ProximaSequencia(*Nfe(c).inst.banco(), "1", "123") == 2; },
    AbertaNfe(Pedido::CartaCorrecao), [](Cena& c) { return Mostradas(Nfe(c), Pedido::CartaCorrecao); },
    "carta de correcao: espera"};

// ---- The transport documents' events ----------------------------------------------------------------

// The authority's answer to an event of the key (retEventoCTe / retEventoMDFe), as the monitor
// writes it in the return folder under the name.
QByteArray RespostaEvento(bool ehCte, const QString& chave, const QString& tipo, int seq, const QByteArray& cStat)
{
    const QByteArray raiz = ehCte ? "CTe" : "MDFe", ch = ehCte ? "chCTe" : "chMDFe";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEvento" + raiz + " versao=\"4.00\"><infEvento><tpAmb>2</tpAmb>"
           "<verAplic>STANDIN-1.0</verAplic><cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>Evento registrado e "
           "vinculado</xMotivo><" + ch + ">" + chave.toLatin1() + "</" + ch + "><tpEvento>" + tipo.toLatin1() +
           "</tpEvento><nSeqEvento>" + QByteArray::number(std::max(seq, 1)) + "</nSeqEvento><dhRegEvento>2026-05-12T10:05:00-03:00"
           "</dhRegEvento><nProt>135260000099999</nProt></infEvento></retEvento" + raiz + ">";
}

void GravaResposta(Cena& c, const QString& caminho, const QByteArray& texto)
{
    ASSERT_TRUE(c.monitor().Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho));
}

// The status query's answer for the document of the key, authorised, listing no event: the event
// request out ends unanswered (the monitor lost it).
void ConsultaSemEvento(CenaTransporte& c, bool ehCte)
{
    const QString chave = ehCte ? c.chaveCte : c.chaveMdf;
    const QString sit = Var.PastaRetorno + chave + "-sit.xml";
    const QByteArray xml =
        ehCte ? standin::RetornoConsultaCte(chave, "100", "Autorizado o uso do CT-e", "135260000054321", {})
              : "<retConsSitMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
                "<verAplic>STANDIN-1.0</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo><cUF>35"
                "</cUF><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chMDFe>" + chave.toLatin1() +
                "</chMDFe><dhRecbto>2026-05-12T10:00:00-03:00</dhRecbto><nProt>935260000054321</nProt><cStat>100"
                "</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></retConsSitMDFe>";
    ASSERT_TRUE(c.monitor().Grava(sit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + xml + "\r\n"));
    if (ehCte)
        cte::RegistraConsultaSituacao(*c.inst.cte(), chave, sit);
    else
        mdfe::RegistraConsultaSituacao(*c.inst.banco(), chave, sit);
    fs::DeleteFile(sit);
}

// A transport event of the CT-e 1/15 or the manifest 1/5, asked as its window asks it on
// SOLICITAR (the request written where the monitor takes it at once).
struct Evento {
    bool ehCte;
    QString tipo;
    int seq;  // a letter's sequence (0 the others)
    QString Chave(Cena& c) const { return ehCte ? Transporte(c).chaveCte : Transporte(c).chaveMdf; }
    db::Database& Banco(Cena& c) const { return ehCte ? *Transporte(c).bancoCte : *Transporte(c).bancoMdf; }
    QString Resposta(Cena& c) const
    {
        return Var.PastaRetorno +
               (tipo == transporte::kPedidoCarta ? cte::ArquivoRespostaCarta(Chave(c), seq)
                                                 : mdfe::ArquivoRespostaEvento(Chave(c)));
    }
    QString Erro(Cena& c) const
    {
        return Var.PastaRetorno +
               (tipo == transporte::kPedidoCarta ? cte::ArquivoErroCarta(Chave(c), seq) : mdfe::ArquivoErroEvento(Chave(c)));
    }
    transporte::Permissao Pede(Cena& c) const
    {
        const transporte::Entrega e = transporte::EntregaDe(Chave(c), tipo, seq);
        if (ehCte)
            return cte::EntregaSePermitida("1", "15",
                                           tipo == transporte::kPedidoCarta ? cte::Acao::Corrigir : cte::Acao::Cancelar,
                                           e, [] { return true; });
        return mdfe::EntregaSePermitida(saida::BancoDados(), "1", "5",
                                        tipo == transporte::kPedidoEncerramento ? mdfe::Acao::Encerrar
                                                                                : mdfe::Acao::Cancelar,
                                        e, [] { return true; });
    }
    // SOLICITAR again: what the owner's hand-over reads under the name first (the letter's window
    // asks it before the lock), then the click's question, which reads the document's state (and
    // refuses while a request of the name is out).
    void Clica(Cena& c) const
    {
        if (ehCte) {
            cte::LeRespostasNaEntrega(Banco(c), Chave(c), tipo, seq, true);
            cte::PermiteConhecimento(Banco(c), "1", "15",
                                     tipo == transporte::kPedidoCarta ? cte::Acao::Corrigir : cte::Acao::Cancelar);
        } else {
            mdfe::LeRespostasNaEntrega(Banco(c), Chave(c), true);
            mdfe::PermiteManifesto(Banco(c), "1", "5",
                                   tipo == transporte::kPedidoEncerramento ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar);
        }
    }
    // The wait's turn, as the window's: an error report once it stood (its own look), or an answer
    // once it parses, first offered to the owner to put aside as an earlier request's (a
    // registration of it recorded); an error report left is this request's own and ends its wait,
    // an answer left is recorded as the owner records what the wait read.
    void Espera(Cena& c, nfe::estado::RespostaParada& parada) const
    {
        const QString erro = Erro(c);
        const bool relatorio = fs::FileExists(erro) && parada(fs::Resolve(erro));
        if (!relatorio && !nfe::estado::XmlInteiro(Resposta(c)))
            return;
        const QByteArray visto = relatorio ? eventos::le(erro) : QByteArray();
        bool anterior = false;
        if (ehCte) {
            cte::CartaAnterior carta = cte::CartaAnterior::Nenhuma;
            anterior = cte::DescartaRespostaAnterior(Banco(c), Chave(c), tipo, &carta);
        } else {
            anterior = mdfe::DescartaRespostaAnterior(Banco(c), Chave(c), tipo);
        }
        if (anterior)
            return;
        // One written anew while the owner read it is another report, offered to it again next turn.
        if (relatorio && fs::FileExists(erro) && eventos::le(erro) == visto) {
            if (tipo == transporte::kPedidoCarta)
                cte::RegistraRespostaCarta(Banco(c), Chave(c), QString());
            else if (ehCte)
                cte::RegistraRespostaSemDesfecho(Banco(c), Chave(c), tipo, QString());
            else
                mdfe::RegistraRespostaSemDesfecho(Banco(c), Chave(c), tipo, QString());
            fs::DeleteFile(fs::Resolve(erro));
        } else if (ehCte) {
            cte::RegistraEventosRespondidos(Banco(c), Chave(c));
        } else {
            mdfe::RegistraEventosRespondidos(Banco(c), Chave(c));
        }
    }
    // The request's own file in the monitor's send folder.
    QString Pedido(Cena& c) const
    {
        return Var.PastaEnvio + (tipo == transporte::kPedidoCarta         ? cte::ArquivoPedidoCarta(Chave(c), seq)
                                 : tipo == transporte::kPedidoEncerramento ? mdfe::ArquivoPedidoEncerramento(Chave(c))
                                                                           : mdfe::ArquivoPedidoCancelamento(Chave(c)));
    }
    void Inicio(Cena& c) const
    {
        if (ehCte)
            cte::PedidosAguardando(Banco(c));
        else
            mdfe::PedidosAguardando(Banco(c));
    }
    void Pacote(Cena& c) const
    {
        if (ehCte)
            cte::AutorizadosDoMes(Banco(c), QDate(2026, 5, 1));
        else
            mdfe::AutorizadosDoMes(Banco(c), QDate(2026, 5, 1));
    }
};

const Evento kEvCancCte{true, transporte::kPedidoCancelamento, 0};
const Evento kEvCartaCte{true, transporte::kPedidoCarta, 1};
const Evento kEvEncMdfe{false, transporte::kPedidoEncerramento, 0};
const Evento kEvCancMdfe{false, transporte::kPedidoCancelamento, 0};

// The text the clerk keys in letter 1, and the one the authority registered (of an earlier request).
const QString kTextoDigitado = QStringLiteral("TEXTO DIGITADO NESTE ENVIO");
const QString kTextoRegistrado = QStringLiteral("TEXTO REGISTRADO PELA SEFAZ");

Tipo TipoTransporte(const char* nome, const Evento& ev, const char* espera)
{
    return Tipo{
        nome, NovaCenaTransporte,
        [ev](Cena& c) {
            if (ev.tipo == transporte::kPedidoCarta) {
                cte::ItemCarta i;
                i.nrev = ev.seq;
                i.idgrupo = "ide";
                i.idtag = "xObs";
                i.texto = kTextoDigitado;
                cte::GravaItemCarta(ev.Banco(c), "1", "15", i);
            }
        },
        [ev](Cena& c) {
            const transporte::Permissao p = ev.Pede(c);
            ASSERT_TRUE(p.permitida) << p.Texto().toStdString();
        },
        [ev](Cena& c) { ConsultaSemEvento(Transporte(c), ev.ehCte); }, [ev](Cena& c) { return ev.Erro(c); },
        [ev](Cena& c) {
            // A letter's text is only in the monitor's archive of it.
            if (ev.tipo == transporte::kPedidoCarta) {
                const QString arquivo = cte::EventoCartaCorrecao(QDate(2026, 5, 12), ev.Chave(c), ev.seq);
                fs::CreateFolder(QFileInfo(arquivo).path(), true);
                ASSERT_TRUE(text::WriteFileAtomic(
                    arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe versao=\"4.00\"><eventoCTe "
                             "versao=\"4.00\"><infEvento><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" +
                                 QByteArray(MdfeInstall::kCnpjEmitente) + "</CNPJ><chCTe>" + ev.Chave(c).toLatin1() +
                                 "</chCTe><dhEvento>2026-05-12T10:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
                                 "<nSeqEvento>1</nSeqEvento><detEvento><evCCeCTe><descEvento>Carta de Correcao"
                                 "</descEvento><infCorrecao><grupoAlterado>ide</grupoAlterado><campoAlterado>xObs"
                                 "</campoAlterado><valorAlterado>" + kTextoRegistrado.toLatin1() +
                                 "</valorAlterado></infCorrecao></evCCeCTe></detEvento></infEvento></eventoCTe>" +
                                 RespostaEvento(true, ev.Chave(c), ev.tipo, ev.seq, "135").mid(38) +
                                 "</procEventoCTe>"));
            }
            GravaResposta(c, ev.Resposta(c), RespostaEvento(ev.ehCte, ev.Chave(c), ev.tipo, ev.seq, "135"));
        },
        [ev](Cena& c) {
            if (transporte::EntregaPendente(ev.Banco(c), ev.Chave(c), ev.tipo))
                return false;
            if (ev.tipo == transporte::kPedidoCarta) {
                const auto itens = cte::ItensCarta(ev.Banco(c), "1", "15", ev.seq);
                return itens.size() == 1 && itens[0].texto == kTextoRegistrado;
            }
            if (ev.tipo == transporte::kPedidoEncerramento)
                return ev.Banco(c).Scalar("select openc from mdf where serie = '1' and mdfnr = '5'").toString() == "S";
            return ev.Banco(c)
                       .Scalar(ev.ehCte ? "select ok from cte where serie = '1' and ctenr = '15'"
                                        : "select ok from mdf where serie = '1' and mdfnr = '5'")
                       .toString() == "C";
        },
        [ev](Cena& c) -> std::optional<Aberta> {
            const auto e = transporte::EntregaPendente(ev.Banco(c), ev.Chave(c), ev.tipo);
            return e ? std::optional<Aberta>(Aberta{e->id, e->anteriores}) : std::nullopt;
        },
        [ev](Cena& c) { return Linhas(transporte::MostraRespostasIncertas(ev.Banco(c), ev.Chave(c), ev.tipo, ev.seq)); },
        espera};
}

const Tipo kCancelamentoCte = TipoTransporte("cancelamento do CT-e", kEvCancCte, "cancelamento do CT-e: espera");
const Tipo kCartaCte = TipoTransporte("carta de correcao do CT-e", kEvCartaCte, "carta do CT-e: espera");
const Tipo kEncerramentoMdfe = TipoTransporte("encerramento do MDF-e", kEvEncMdfe, "encerramento do MDF-e: espera");
const Tipo kCancelamentoMdfe = TipoTransporte("cancelamento do MDF-e", kEvCancMdfe, "cancelamento do MDF-e: espera");

// A reader of the answers under the request's name. parada: the wait's own look (a wait reads turn
// after turn); the others look once.
struct Leitor {
    std::string nome;
    const Tipo* tipo;
    std::function<void(Cena&, nfe::estado::RespostaParada& parada)> le;
};

// The readers of a transport event's answers: its wait, the click's reading before a hand-over, the
// start and the list of requests waiting, the month's package.
void LeitoresTransporte(std::vector<Leitor>& v, const std::string& rotulo, const Tipo* tipo, const Evento* ev)
{
    v.push_back({rotulo + ": espera", tipo, [ev](Cena& c, nfe::estado::RespostaParada& p) { ev->Espera(c, p); }});
    v.push_back({rotulo + ": entrega", tipo, [ev](Cena& c, nfe::estado::RespostaParada&) { ev->Clica(c); }});
    v.push_back({rotulo + ": inicio e pendentes", tipo, [ev](Cena& c, nfe::estado::RespostaParada&) { ev->Inicio(c); }});
    v.push_back({rotulo + ": pacote do mes", tipo, [ev](Cena& c, nfe::estado::RespostaParada&) { ev->Pacote(c); }});
}

std::vector<Leitor> Leitores()
{
    std::vector<Leitor> v{
    {"inutilizacao: leitura do estado antes da entrega", &kInutilizacao,
     [](Cena& c, nfe::estado::RespostaParada&) {
         nfe::inut::Recusa(Nfe(c).inst.banco(), nfe::inut::Acao::Solicitar, "1", "123");
     }},
    {"inutilizacao: NF Pendentes e o inicio", &kInutilizacao,
     [](Cena& c, nfe::estado::RespostaParada&) {
         nfe::inut::RegistraInutilizacoesArquivadas(*Nfe(c).inst.banco(), clk::Date());
     }},
    {"inutilizacao: pacote do mes", &kInutilizacao,
     [](Cena& c, nfe::estado::RespostaParada&) { nfe::estado::RegistraDesfechosPendentes(Nfe(c).inst.banco()); }},
    {"inutilizacao: espera", &kInutilizacao,
     [](Cena& c, nfe::estado::RespostaParada& parada) {
         // As the window's wait, then CONFIRMAR once the authority's answer came.
         const auto b = Nfe(c).inst.banco();
         const QString achado = nfe::inut::RespostaDoPedido(b, "1", "123", Id(), nullptr,
                                                            [&](const QString& r) { return parada(r); });
         if (achado == nfe::inut::ArquivoResposta(Id()))
             nfe::inut::RegistraArquivada(b, nfe::inut::AceitacaoDoPedido(b, "1", "123", Id(), clk::Date()), "1",
                                          "123", clk::Date());
     }},
    {"cancelamento: leitura do estado", &kCancelamento,
     [](Cena& c, nfe::estado::RespostaParada&) { nfe::estado::SituacaoAtual(Nfe(c).inst.banco(), "1", "123"); }},
    {"cancelamento: pacote do mes", &kCancelamento,
     [](Cena& c, nfe::estado::RespostaParada&) { nfe::estado::RegistraDesfechosPendentes(Nfe(c).inst.banco()); }},
    {"cancelamento: espera", &kCancelamento,
     [](Cena& c, nfe::estado::RespostaParada& parada) {
         nfe::cancelamento::DescartaRespostasAnteriores(*Nfe(c).inst.banco(), "1", "123", kChave,
                                                        [&](const QString& r) { return parada(r); });
     }},
    {"carta de correcao: entrega", &kCartaNfe,
     [](Cena& c, nfe::estado::RespostaParada&) {
         // The window's reading before the lock, then the hand-over's put-aside (a request out reads nothing).
         const auto b = Nfe(c).inst.banco();
         nfe::cce::LeRespostasNaEntrega(*b, "1", "123", kChave, 1, true);
         nfe::cce::PoeDeLadoNaEntrega(b, "1", "123", kChave, 1);
     }},
    {"carta de correcao: espera", &kCartaNfe,
     [](Cena& c, nfe::estado::RespostaParada& parada) {
         nfe::cce::DescartaRespostaAnterior(*Nfe(c).inst.banco(), "1", "123", kChave, 1,
                                            [&](const QString& r) { return parada(r); });
     }},
    };
    LeitoresTransporte(v, "cancelamento do CT-e", &kCancelamentoCte, &kEvCancCte);
    LeitoresTransporte(v, "carta do CT-e", &kCartaCte, &kEvCartaCte);
    LeitoresTransporte(v, "encerramento do MDF-e", &kEncerramentoMdfe, &kEvEncMdfe);
    LeitoresTransporte(v, "cancelamento do MDF-e", &kCancelamentoMdfe, &kEvCancMdfe);
    return v;
}
const std::vector<Leitor> kLeitores = Leitores();

// The reader of that name.
const Leitor& LeitorChamado(const std::string& nome)
{
    for (const Leitor& l : kLeitores)
        if (l.nome == nome)
            return l;
    throw std::logic_error(nome);
}

QString Desfecho(db::Database& b, qint64 id)
{
    return b.Scalar("select coalesce(desfecho, '') from nf_entregas where rowid = ?", {id}).toString();
}

}  // namespace

// The voiding of 1/123 taken by the monitor and not answered; "Aguardar?" Não; the monitor writes
// that request's report in two passes just as the clerk presses INUTILIZAR again. The click's
// state reading and the hand-over leave the first pass where it lies and end nothing; the first
// request is closed only as sent again, and the second owes it its answer. The wait reads the
// report once whole, gives it to neither (shown whole, labelled), and goes on: the authority's
// 102 for the second request ends it told voided, and CONFIRMAR records the number voided.
TEST(LeitoresDeResposta, AVoidingAskedAgainAsTheFirstReportIsWrittenEndsVoided)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    Passo(kInutilizacao.prepara, a);
    ASSERT_EQ(PedeInutilizacao(a), "");
    const auto primeiro = nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123");
    ASSERT_TRUE(primeiro);

    const QString erro = nfe::inut::ArquivoErro(Id());
    const QByteArray inteiro = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    a.monitor->GravaAosPoucos(erro, inteiro, 10);
    ASSERT_EQ(PedeInutilizacao(a), "");
    EXPECT_EQ(Desfecho(*b, primeiro->id), "enviado novamente");
    EXPECT_TRUE(fs::FileExists(erro));
    const auto segundo = nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123");
    ASSERT_TRUE(segundo);
    EXPECT_NE(segundo->id, primeiro->id);
    EXPECT_EQ(segundo->anteriores, 1);

    a.relogio.Advance(1);
    a.monitor->Processa();  // the second pass, a second later
    nfe::estado::RespostaParada parada;
    bool descartada = false;  // what the window tells as an earlier request's answer put aside
    auto espera = [&] {
        return nfe::inut::RespostaDoPedido(b, "1", "123", Id(), &descartada,
                                           [&](const QString& c) { return parada(c); });
    };
    QStringList mostradas;
    for (int volta = 0; volta < 10 && fs::FileExists(erro); ++volta) {
        EXPECT_EQ(espera(), "");
        mostradas << Mostradas(a, Pedido::Inutilizacao);
        a.relogio.Advance(1);
    }
    EXPECT_FALSE(fs::FileExists(erro));
    ASSERT_EQ(mostradas.size(), 1);
    EXPECT_TRUE(mostradas[0].contains("Falha na conexao com a SEFAZ (PEDIDO UM)"));
    EXPECT_TRUE(mostradas[0].contains(QStringLiteral("deste pedido ou de um anterior")));
    // Given to neither request: the window does not also tell it as the earlier one's, put aside.
    EXPECT_FALSE(descartada);
    ASSERT_TRUE(nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123"));
    EXPECT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123")->id, segundo->id);

    Inutiliza(a);
    QString achado;
    for (int volta = 0; volta < 10 && achado.isEmpty(); ++volta, a.relogio.Advance(1))
        achado = espera();
    EXPECT_EQ(achado, nfe::inut::ArquivoResposta(Id()));
    EXPECT_EQ(nfe::inut::LinhasResposta(fs::Resolve(achado)).value(0), "102");
    // CONFIRMAR: the acceptance the monitor filed is found and recorded (the number's state, read
    // first, may record it itself, as the window allows).
    const QString aceita = nfe::inut::AceitacaoDoPedido(b, "1", "123", Id(), clk::Date());
    ASSERT_FALSE(aceita.isEmpty());
    nfe::inut::RegistraArquivada(b, aceita, "1", "123", clk::Date());
    EXPECT_EQ(Ok(a), "I");
    EXPECT_FALSE(nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123"));
}

// Every reader of an answer, on a report a lost request could own written in two passes: at the
// first pass it reads nothing, ends nothing and removes nothing; once whole the report is given to
// neither request, its whole text shown once, labelled, and the request stays out; the
// authority's outcome that lands then is recorded. So with the return folder on a file server
// whose clock leads this machine's by seconds, or lags it, stamping the report with its own: no
// reader takes the first pass for the whole at once (the lagging clock's report looks old by this
// machine's), and no reader takes the whole for another request's than the others do (the leading
// clock's looks new for seconds after a wait saw it stand).
TEST(LeitoresDeResposta, EveryReaderTakesATwoPassReportOnlyWholeAndGivesItToNeither)
{
    const struct {
        const char* nome;
        std::optional<int> servidor;  // the file server's clock against this machine's, in seconds
    } relogios[] = {{"relogios de acordo", std::nullopt},
                    {"servidor 5 s adiantado", 5},
                    {"servidor 5 s atrasado", -5},
                    {"servidor 1 h atrasado", -3600}};
    for (const auto& relogio : relogios)
        for (const Leitor& l : kLeitores) {
            SCOPED_TRACE(l.nome);
            SCOPED_TRACE(relogio.nome);
            std::optional<assentada::ServidorComRelogio> servidor;
            if (relogio.servidor)
                servidor.emplace(*relogio.servidor);
            const Tipo& t = *l.tipo;
            const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
            Cena& c = *cena;
            const auto segundo = t.aberta(c);
            ASSERT_TRUE(segundo);
            ASSERT_EQ(segundo->anteriores, 1);

            const QString r = t.relatorio(c);
            const QByteArray inteiro = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
            c.monitor().GravaAosPoucos(r, inteiro, 10);
            if (servidor) {
                ASSERT_TRUE(servidor->Carimbada(r));
            }
            nfe::estado::RespostaParada parada;
            for (int volta = 0; volta < 2; ++volta, c.relogio().Advance(1))
                l.le(c, parada);
            EXPECT_TRUE(fs::FileExists(r));
            EXPECT_TRUE(t.mostradas(c).isEmpty());
            auto aberta = t.aberta(c);
            ASSERT_TRUE(aberta);
            EXPECT_EQ(aberta->id, segundo->id);
            EXPECT_EQ(aberta->anteriores, 1);

            c.monitor().Processa();
            // Whole: settled by the clock of the file system it lies on, or, on a server, just
            // written (as seen by this copy from now on).
            ASSERT_TRUE(servidor ? servidor->Carimbada(r) : assentada::Assenta(r));
            for (int volta = 0; volta < 6 && fs::FileExists(r); ++volta, c.relogio().Advance(1))
                l.le(c, parada);
            // What this reader leaves, the wait (or the click's state reading) shows, turn after turn.
            for (int volta = 0; volta < 6 && fs::FileExists(r); ++volta, c.relogio().Advance(1))
                LeitorChamado(t.espera).le(c, parada);
            EXPECT_FALSE(fs::FileExists(r));
            const QStringList vistas = t.mostradas(c);
            ASSERT_EQ(vistas.size(), 1);
            EXPECT_TRUE(vistas[0].contains("Falha na conexao com a SEFAZ (PEDIDO UM)"));
            EXPECT_TRUE(vistas[0].contains(QStringLiteral("deste pedido ou de um anterior")));
            // Given to neither: the request stays out, still owing the earlier one its answer.
            aberta = t.aberta(c);
            ASSERT_TRUE(aberta);
            EXPECT_EQ(aberta->id, segundo->id);
            EXPECT_EQ(aberta->anteriores, 1);

            t.registra(c);
            for (int volta = 0; volta < 6 && !t.gravado(c); ++volta, c.relogio().Advance(1))
                l.le(c, parada);
            EXPECT_TRUE(t.gravado(c));
            EXPECT_FALSE(t.aberta(c));
        }
}

}  // namespace leitores

namespace leitores {

// Each owner's readers run inside another transaction (as a transport event's rules check reads the
// invoices, or a manifest's its documents), while the authority's registration of an earlier request
// of the name lies in the return folder (the later request owing it its answer); that transaction
// rolls back. The registration is neither recorded for good nor removed there: the file stays, and
// read outside it is recorded.
TEST(LeitoresDeResposta, ARegistrationReadInsideAnotherTransactionIsNotLost)
{
    struct Caso {
        const char* nome;
        const Tipo* tipo;
        std::function<void(Cena&)> registra;       // the earlier request's registration lands
        std::function<db::DatabasePtr(Cena&)> banco;  // where the outer transaction is open
        std::function<void(Cena&)> le;             // the owner's readers of the name
        std::function<QString(Cena&)> resposta;    // the registration's file
    };
    auto nfe = [](Cena& c) { return Nfe(c).inst.banco(); };
    auto leCancelamento = [](Cena& c) {
        const auto b = Nfe(c).inst.banco();
        nfe::estado::SituacaoAtual(b, "1", "123");
        nfe::cancelamento::LeRespostasNaEntrega(*b, "1", "123", kChave, true);
        nfe::cancelamento::DescartaRespostasAnteriores(*b, "1", "123", kChave,
                                                       [](const QString& r) { return nfe::estado::RespostaInteira(r); });
    };
    auto leInutilizacao = [](Cena& c) {
        const auto b = Nfe(c).inst.banco();
        nfe::estado::SituacaoAtual(b, "1", "123");
        nfe::inut::SituacaoDoNumero(b, "1", "123");
        nfe::inut::Recusa(b, nfe::inut::Acao::Solicitar, "1", "123");
        nfe::inut::RegistraInutilizacoesArquivadas(*b, clk::Date());
        nfe::estado::RegistraDesfechosPendentes(b);
    };
    auto transporte = [](const Evento* ev) {
        return [ev](Cena& c) {
            return ev->ehCte ? Transporte(c).bancoCte : Transporte(c).bancoMdf;
        };
    };
    auto leTransporte = [](const Evento* ev) {
        return [ev](Cena& c) {
            if (ev->ehCte)
                cte::EstadoDoConhecimento(ev->Banco(c), "1", "15");
            else
                mdfe::EstadoDoManifesto(ev->Banco(c), "1", "5");
            nfe::estado::RespostaParada parada;
            ev->Espera(c, parada);
            ev->Clica(c);
            ev->Inicio(c);
        };
    };
    auto respostaTransporte = [](const Evento* ev) { return [ev](Cena& c) { return ev->Resposta(c); }; };
    const Caso casos[] = {
        {"cancelamento da NF-e: estado da NF-e e o cancelamento", &kCancelamento, kCancelamento.registra, nfe,
         leCancelamento, [](Cena&) { return nfe::cancelamento::ArquivoResposta(kChave); }},
        {"inutilizacao: registrada antes (563)", &kInutilizacao,
         [](Cena& c) {
             // A voiding of the range registered already (563): recorded from the answer alone.
             GravaResposta(c, nfe::inut::ArquivoResposta(Id()),
                           "Inutilizacao processada\r\n563;Rejeicao: Ja existe pedido de Inutilizacao com a mesma "
                           "faixa de inutilizacao [nProt:131240000000001];131240000000001;"
                           "2024-05-06T10:00:30-03:00\r\n");
         },
         nfe, leInutilizacao, [](Cena&) { return nfe::inut::ArquivoResposta(Id()); }},
        {"inutilizacao: registrada (102)", &kInutilizacao, kInutilizacao.registra, nfe, leInutilizacao,
         [](Cena&) { return nfe::inut::ArquivoResposta(Id()); }},
        {"carta do CT-e", &kCartaCte, kCartaCte.registra, transporte(&kEvCartaCte), leTransporte(&kEvCartaCte),
         respostaTransporte(&kEvCartaCte)},
        {"cancelamento do CT-e", &kCancelamentoCte, kCancelamentoCte.registra, transporte(&kEvCancCte),
         leTransporte(&kEvCancCte), respostaTransporte(&kEvCancCte)},
        {"encerramento do MDF-e", &kEncerramentoMdfe, kEncerramentoMdfe.registra, transporte(&kEvEncMdfe),
         leTransporte(&kEvEncMdfe), respostaTransporte(&kEvEncMdfe)},
        {"cancelamento do MDF-e", &kCancelamentoMdfe, kCancelamentoMdfe.registra, transporte(&kEvCancMdfe),
         leTransporte(&kEvCancMdfe), respostaTransporte(&kEvCancMdfe)},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const Tipo& t = *k.tipo;
        const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
        Cena& c = *cena;
        ASSERT_TRUE(t.aberta(c));
        ASSERT_EQ(t.aberta(c)->anteriores, 1);
        k.registra(c);
        const QString resposta = k.resposta(c);
        ASSERT_TRUE(fs::FileExists(resposta));
        {
            db::Transaction fora(k.banco(c));
            k.le(c);
        }  // rolled back
        EXPECT_TRUE(fs::FileExists(resposta));
        EXPECT_FALSE(t.gravado(c));
        k.le(c);
        EXPECT_TRUE(t.gravado(c));
    }
}

}  // namespace leitores

namespace leitores {

namespace {

// Two cancellation requests of NF-e 1/123: the first lost by the monitor, the second owing it its answer.
void DoisCancelamentos(eventos::Ambiente& a)
{
    Passo(kCancelamento.prepara, a);
    Passo(kCancelamento.entrega, a);
    Passo(kCancelamento.encerra, a);
    Passo(kCancelamento.entrega, a);
    ASSERT_EQ(nfe::estado::EntregaAberta(*a.inst.banco(), Pedido::Cancelamento, "1", "123")->anteriores, 1);
}

// While the hook is set, the monitor writes the name anew once, as a reader's charge or keep commits.
struct EscritoDeNovo {
    EscritoDeNovo(eventos::Ambiente& a, const QByteArray& texto) : EscritoDeNovo(*a.monitor, texto) {}
    EscritoDeNovo(standin::StandInUniNfe& monitor, const QByteArray& texto)
    {
        nfe::estado::SetAntesDaRetiradaTestHook([&monitor, texto, feito = false](const QString& caminho) mutable {
            if (!feito) {
                EXPECT_TRUE(monitor.Grava(caminho, texto));
            }
            feito = true;
        });
    }
    ~EscritoDeNovo() { nfe::estado::SetAntesDaRetiradaTestHook({}); }
};

}  // namespace

// A report a reader keeps as of either request (the click's state reading, a transport event's
// wait), and the monitor writes the name anew between the keep's commit and its removal: the new
// report is not removed with the one kept, but read and kept in its turn; both texts are shown,
// and neither ends or charges anything.
TEST(LeitoresDeResposta, AReportWrittenAnewAsTheKeptOneGoesStays)
{
    for (const char* nome : {"cancelamento: leitura do estado", "cancelamento do CT-e: espera", "carta do CT-e: espera",
                             "encerramento do MDF-e: espera"}) {
        SCOPED_TRACE(nome);
        const Leitor& l = LeitorChamado(nome);
        const Tipo& t = *l.tipo;
        const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
        Cena& c = *cena;
        ASSERT_EQ(t.aberta(c)->anteriores, 1);
        const QString r = t.relatorio(c);
        GravaResposta(c, r, "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n");
        const QByteArray novo = "Rejeicao: Duplicidade de evento, outro texto bem mais longo (PEDIDO DOIS)\r\n";
        nfe::estado::RespostaParada parada;
        {
            EscritoDeNovo hook(c.monitor(), novo);
            for (int volta = 0; volta < 6 && eventos::le(r) != novo; ++volta, c.relogio().Advance(1))
                l.le(c, parada);
        }
        // Left for its turn (read in the same reading, or the next).
        if (fs::FileExists(r)) {
            EXPECT_EQ(eventos::le(r), novo);
            ASSERT_TRUE(assentada::Assenta(r));
        }
        for (int volta = 0; volta < 6 && fs::FileExists(r); ++volta, c.relogio().Advance(1))
            l.le(c, parada);
        EXPECT_FALSE(fs::FileExists(r));
        const QStringList vistas = t.mostradas(c);
        EXPECT_EQ(vistas.size(), 2);
        EXPECT_TRUE(vistas.value(0).contains("(PEDIDO UM)"));
        EXPECT_TRUE(vistas.value(1).contains("(PEDIDO DOIS)"));
        const auto aberta = t.aberta(c);
        EXPECT_TRUE(aberta && aberta->anteriores == 1);
    }
}

// The earlier request's registration read in the new request's wait, recorded and charged; while
// the charge commits the monitor writes the name again (the new request's own answer, the
// duplicate): it is not deleted unread, and lies for the request's own road.
TEST(LeitoresDeResposta, AnAnswerWrittenAnewAsTheChargedOneGoesStays)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    DoisCancelamentos(a);
    Cancela(a);
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    const QByteArray propria = "2;STANDIN-1.0;573;Rejeicao: Duplicidade de evento;" + kChave.toLatin1() +
                               ";110111;1;;2024-05-06T10:01:00-03:00\r\n";
    {
        EscritoDeNovo hook(a, propria);
        nfe::estado::RespostaParada parada;
        const auto lidas = nfe::cancelamento::DescartaRespostasAnteriores(*b, "1", "123", kChave,
                                                                          [&](const QString& c) { return parada(c); });
        EXPECT_TRUE(lidas.gravado);
    }
    EXPECT_EQ(Ok(a), "C");
    ASSERT_TRUE(fs::FileExists(resposta));
    EXPECT_EQ(eventos::le(resposta), propria);
}

// The voiding out alone, its report written in two passes: the wait, turn after turn, never takes
// the first pass as its answer; once whole, the whole report is its answer.
TEST(LeitoresDeResposta, TheVoidingsWaitTakesItsOwnReportOnlyWhole)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    Passo(kInutilizacao.prepara, a);
    ASSERT_EQ(PedeInutilizacao(a), "");
    const QString erro = nfe::inut::ArquivoErro(Id());
    const QByteArray inteiro = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    a.monitor->GravaAosPoucos(erro, inteiro, 10);
    nfe::estado::RespostaParada parada;
    auto espera = [&] {
        return nfe::inut::RespostaDoPedido(b, "1", "123", Id(), nullptr, [&](const QString& c) { return parada(c); });
    };
    EXPECT_EQ(espera(), "");
    a.relogio.Advance(1);
    a.monitor->Processa();
    QString achado;
    int voltas = 0;
    for (; voltas < 10 && achado.isEmpty(); ++voltas, a.relogio.Advance(1))
        achado = espera();
    EXPECT_GT(voltas, 1);
    EXPECT_EQ(achado, erro);
    EXPECT_EQ(eventos::le(erro), inteiro);
}

}  // namespace leitores

namespace leitores {

// NF-e 1/123 sent, the follow-up having read its receipt number, its wait ended by the status query
// (the authority does not hold the key), then sent again just as the monitor writes the first pass of
// the earlier request's answer: its error report, or its result (an XML answer, never taken as whole
// before it parses). The hand-over reads nothing of it and leaves it as it lies (it is no answer
// yet, whatever two looks half a second apart see); once whole, the next hand-over reads it.
TEST(LeitoresDeResposta, TheEmissionsHandOverLeavesAnAnswersFirstPass)
{
    const QString recibo = QStringLiteral("351000000000001");
    struct Caso {
        const char* nome;
        bool xml;  // the result under the receipt number, else the error report under the key
        QByteArray inteiro;
        int primeiros;  // the bytes of the first pass
    };
    const QByteArray resultado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf."
        "br/nfe\"><tpAmb>2</tpAmb><nRec>" + recibo.toLatin1() + "</nRec><cStat>104</cStat><xMotivo>Lote processado"
        "</xMotivo><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + kChave.toLatin1() + "</chNFe><cStat>225"
        "</cStat><xMotivo>Rejeicao: Falha no Schema XML da NFe (PEDIDO UM)</xMotivo></infProt></protNFe>"
        "</retConsReciNFe>";
    const Caso casos[] = {
        {"relatorio de erro", false, "Rejeicao: Falha no Schema XML da NF-e (PEDIDO UM)\r\n", 10},
        // Cut where it still ends as an element might: a look at its size and time alone sees no pass.
        {"resultado XML", true, resultado, static_cast<int>(resultado.indexOf("<protNFe"))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        const QString caminho =
            c.xml ? nfe::ArquivoResultado(recibo) : a.pastas.retorno + kChave + "-nfe.err";
        a.gravaNota("123", kChave, "N", "N");
        nfe::GuardaNumeroLido(kChave, recibo);
        nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
        a.monitor->GravaAosPoucos(caminho, c.inteiro, c.primeiros);
        QString recusa;
        const auto m = nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, &recusa);
        ASSERT_TRUE(m) << recusa.toStdString();
        EXPECT_TRUE(m->lidas.isEmpty());
        EXPECT_TRUE(m->respostas.isEmpty());
        EXPECT_EQ(eventos::le(caminho), c.inteiro.left(c.primeiros));
        EXPECT_TRUE(nfe::estado::RespostasInteiras({caminho}).isEmpty());
        a.relogio.Advance(1);
        a.monitor->Processa();
        ASSERT_TRUE(assentada::Assenta(caminho));
        EXPECT_EQ(nfe::estado::RespostasInteiras({caminho}).size(), 1);
    }
}

}  // namespace leitores

namespace leitores {

// What a hand-over takes of the answers lying under a key, at one look each: those settled by
// their write time, whatever their kind (an XML answer that never parses too, to be read and
// found unreadable). One written just now is left for the wait of the request handed over, even an
// XML answer that parses already: too fresh to be told from one still being written at a look.
// Nothing empty is taken, however old.
TEST(LeitoresDeResposta, TheHandOverTakesTheSettledAnswersAndLeavesTheFreshOnes)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const QByteArray resultado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe><cStat>225</cStat></retConsReciNFe>";
    const struct {
        const char* nome;
        QByteArray texto;
        int idade;  // seconds since it was last written
        bool tomada;
    } casos[] = {
        {"-nfe.err", "Rejeicao: Falha no Schema XML da NF-e\r\n", 60, true},
        {"-nfe.err", "Rejeicao: Falha no Schema XML da NF-e\r\n", 0, false},
        {"-pro-rec.xml", resultado, 60, true},
        {"-pro-rec.xml", resultado, 0, false},
        {"-pro-rec.xml", resultado.left(40), 60, true},
        {"-pro-rec.xml", resultado.left(40), 0, false},
        {"-nfe.err", "", 60, false},
    };
    QStringList caminhos, esperadas;
    for (const auto& c : casos) {
        const QString caminho =
            a.pastas.retorno + QString("%1-%2%3").arg(kChave).arg(caminhos.size()).arg(QString::fromLatin1(c.nome));
        ASSERT_TRUE(text::WriteFileAtomic(caminho, c.texto));
        ASSERT_TRUE(assentada::Assenta(caminho, c.idade));
        caminhos << caminho;
        if (c.tomada)
            esperadas << caminho;
    }
    QStringList tomadas;
    for (const nfe::estado::RespostaVista& v : nfe::estado::RespostasInteiras(caminhos))
        tomadas << v.caminho;
    EXPECT_EQ(tomadas, esperadas);

    // A settled one written again between the two looks is left too.
    nfe::estado::SetPausaRespostasTestHook([&] { ASSERT_TRUE(text::WriteFileAtomic(esperadas[0], "Rejeicao: outra\r\n")); });
    tomadas.clear();
    for (const nfe::estado::RespostaVista& v : nfe::estado::RespostasInteiras(esperadas))
        tomadas << v.caminho;
    nfe::estado::SetPausaRespostasTestHook(nullptr);
    EXPECT_EQ(tomadas, esperadas.mid(1));
}

}  // namespace leitores

namespace leitores {

// Two cancellation requests lost by the monitor, and a third still in the send folder: a refusal
// lying under the key is one of the earlier two's, charged to them. The return folder's files
// cannot be deleted: each reading returns, the refusal is charged once (one answer owed less, not
// one more at each reading), and it still lies where it was.
TEST(LeitoresDeResposta, AnAnswerThatCannotBeDeletedIsChargedOnce)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    Passo(kCancelamento.prepara, a);
    for (int i = 0; i < 2; ++i) {
        Passo(kCancelamento.entrega, a);
        Passo(kCancelamento.encerra, a);
    }
    Passo(kCancelamento.entrega, a);
    ASSERT_TRUE(a.monitor->Grava(nfe::cancelamento::ArquivoPedido(kChave), "<envEvento/>"));
    ASSERT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123")->anteriores, 2);
    const QString r = nfe::cancelamento::ArquivoErroResposta(kChave);
    const QByteArray recusa = "Rejeicao: Prazo de cancelamento superior ao previsto (PEDIDO UM)\r\n";
    ASSERT_TRUE(a.monitor->Grava(r, recusa));
    ASSERT_TRUE(assentada::Assenta(r));
    const inapagavel::Inapagavel preso(r);
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        // A reading that takes the same report again and again fails here, not at the runner's limit.
        ComPrazo(std::chrono::seconds(30), "leitura do estado", [&] { nfe::estado::SituacaoAtual(b, "1", "123"); });
        EXPECT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123")->anteriores, 1);
        EXPECT_EQ(eventos::le(r), recusa);
    }
}

}  // namespace leitores

namespace leitores {

// NF-e 1/123 handed over (its batch 1 read), lost twice (the status query ends each wait) and sent
// a third time: two answers owed. The first request's report, naming its batch, read in the
// emission window's wait and charged; the window stopped between the charge and the removal. Read
// again, it goes without a second charge: one answer is still owed. One that cannot be removed gives
// its charge back, and is charged once when it goes.
TEST(LeitoresDeResposta, TheEmissionWindowsEarlierReportIsChargedOnce)
{
    for (const bool inapagavel : {false, true}) {
        SCOPED_TRACE(inapagavel ? "inapagavel" : "parado antes da retirada");
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        a.gravaNota("123", kChave, "N", "N");
        nfe::estado::GuardaLoteEntrega(*b, kChave, "000000000000001");
        for (int i = 0; i < 2; ++i) {
            nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
            QString recusa;
            ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, &recusa)) << recusa.toStdString();
        }
        auto aberta = [&] { return *nfe::estado::EntregaAbertaDaChave(*b, kChave); };
        ASSERT_EQ(aberta().anteriores, 2);
        const QString erro = a.pastas.retorno + kChave + "-nfe.err";
        const QByteArray relatorio = "Lote: 000000000000001 - Rejeicao: Falha no Schema XML da NF-e\r\n";
        ASSERT_TRUE(a.monitor->Grava(erro, relatorio));
        ASSERT_TRUE(assentada::Assenta(erro));
        auto poeDeLado = [&] {
            const auto e = aberta();
            const auto visto = nfe::estado::VistaDaResposta(erro);
            EXPECT_TRUE(visto);
            const auto d = nfe::estado::RelatorioDaEmissao(*b, e, relatorio, nfe::ArquivoPedidoNfe(kChave));
            EXPECT_EQ(d.dono, nfe::estado::DonoRelatorio::Anterior);
            return nfe::estado::PoeDeLadoRelatorioAnterior(b, e, d, *visto);
        };
        if (inapagavel) {
            {
                const inapagavel::Inapagavel preso(erro);
                for (int vez = 0; vez < 2; ++vez) {
                    EXPECT_FALSE(poeDeLado());
                    EXPECT_EQ(aberta().anteriores, 2);
                }
            }
        } else {
            nfe::estado::SetAntesDaRetiradaTestHook(
                [](const QString&) { throw db::DbError(db::ErrorKind::Other, "janela parada"); });
            EXPECT_THROW(poeDeLado(), db::DbError);
            nfe::estado::SetAntesDaRetiradaTestHook(nullptr);
            EXPECT_TRUE(fs::FileExists(erro));
            EXPECT_EQ(aberta().anteriores, 1);
        }
        EXPECT_TRUE(poeDeLado());
        EXPECT_FALSE(fs::FileExists(erro));
        EXPECT_EQ(aberta().anteriores, 1);
        EXPECT_EQ(b->Scalar("select desfecho from nf_entregas order by rowid limit 1").toString(),
                  "erro do monitor (lido no envio seguinte)");
    }
}

}  // namespace leitores

namespace leitores {

// NF-e 1/123 handed over and taken; the monitor writes its error report in two passes. The state
// reading every window asks first leaves the request out at the first pass; once whole, the report
// (this request's: nothing else could own it) ends it.
TEST(LeitoresDeResposta, TheStateReadingEndsAnNfeOnlyOnItsWholeReport)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    a.gravaNota("123", kChave, "N", "N");
    ASSERT_TRUE(nfe::estado::EntregaAbertaDaChave(*b, kChave));
    const QString erro = a.pastas.retorno + kChave + "-nfe.err";
    a.monitor->GravaAosPoucos(erro, "Rejeicao: Falha no Schema XML da NF-e (PEDIDO UM)\r\n", 10);
    EXPECT_EQ(nfe::estado::SituacaoAtual(b, "1", "123").estado, nfe::estado::Estado::Aguardando);
    EXPECT_TRUE(nfe::estado::EntregaAbertaDaChave(*b, kChave));
    a.relogio.Advance(1);
    a.monitor->Processa();
    ASSERT_TRUE(assentada::Assenta(erro));
    nfe::estado::SituacaoAtual(b, "1", "123");
    EXPECT_FALSE(nfe::estado::EntregaAbertaDaChave(*b, kChave));
}

}  // namespace leitores

namespace leitores {

namespace {

// How many texts are kept as given to neither request that could own them, in the scene's databases.
int DadasANenhuma(Cena& c)
{
    const auto conta = [](db::Database& b) {
        return b.Scalar("select count(*) from respostas_incertas where coalesce(cobrada, 0) = 0").toInt();
    };
    if (auto* n = dynamic_cast<CenaNfe*>(&c))
        return conta(*n->a.inst.banco());
    return conta(*Transporte(c).bancoCte) + conta(*Transporte(c).bancoMdf);
}

}  // namespace

// A request of the name taken by the monitor and lost (the status query ends its wait), asked again,
// its request still lying in the send folder (the monitor stopped): a refusal found under the name
// then can only be the earlier request's, and is charged to it, not kept as either's (its text kept
// only to be shown once as the earlier request's). Then the
// monitor takes the new request and refuses it: nothing else owed, that refusal is the new request's
// own, and ends its wait.
TEST(LeitoresDeResposta, ARefusalReadWhileTheResendLiesInTheSendFolderIsTheEarliersAndTheNextIsItsOwn)
{
    struct Caso {
        const Tipo* tipo;
        std::function<QString(Cena&)> pedido;
        const char* leitor;
    };
    const Caso casos[] = {
        {&kCancelamento, [](Cena&) { return nfe::cancelamento::ArquivoPedido(kChave); }, "cancelamento: leitura do estado"},
        {&kCancelamentoCte, [](Cena& c) { return kEvCancCte.Pedido(c); }, "cancelamento do CT-e: espera"},
        {&kCartaCte, [](Cena& c) { return kEvCartaCte.Pedido(c); }, "carta do CT-e: espera"},
        {&kEncerramentoMdfe, [](Cena& c) { return kEvEncMdfe.Pedido(c); }, "encerramento do MDF-e: espera"},
        {&kCancelamentoMdfe, [](Cena& c) { return kEvCancMdfe.Pedido(c); }, "cancelamento do MDF-e: espera"},
    };
    for (const Caso& k : casos) {
        const Tipo& t = *k.tipo;
        SCOPED_TRACE(t.nome);
        const Leitor& l = LeitorChamado(k.leitor);
        const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
        Cena& c = *cena;
        const QString pedido = k.pedido(c);
        ASSERT_TRUE(c.monitor().Grava(pedido, "<evento/>"));  // written, not taken yet
        const auto segundo = t.aberta(c);
        ASSERT_TRUE(segundo);
        ASSERT_EQ(segundo->anteriores, 1);

        const QString r = t.relatorio(c);
        GravaResposta(c, r, "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n");
        nfe::estado::RespostaParada parada;
        for (int volta = 0; volta < 6 && fs::FileExists(r); ++volta, c.relogio().Advance(1))
            l.le(c, parada);
        EXPECT_FALSE(fs::FileExists(r));
        EXPECT_EQ(DadasANenhuma(c), 0);
        EXPECT_EQ(t.mostradas(c).size(), 1);
        auto aberta = t.aberta(c);
        ASSERT_TRUE(aberta);
        EXPECT_EQ(aberta->id, segundo->id);
        EXPECT_EQ(aberta->anteriores, 0);

        // The monitor takes it, and refuses it.
        ASSERT_TRUE(fs::DeleteFile(pedido));
        GravaResposta(c, r, "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO DOIS)\r\n");
        for (int volta = 0; volta < 6 && t.aberta(c); ++volta, c.relogio().Advance(1))
            l.le(c, parada);
        EXPECT_FALSE(t.aberta(c));
        EXPECT_TRUE(t.mostradas(c).isEmpty());
        EXPECT_FALSE(t.gravado(c));
    }
}

}  // namespace leitores


namespace leitores {

namespace {

// The NF-e cancellation's wait, turn after turn as its window's, until it takes an answer as this
// request's: what an earlier request left is put aside first; the answer taken is read, and a
// refusal ends the request. Returns the status of the answer taken ("" when none came).
QString EsperaCancelamento(eventos::Ambiente& a, nfe::estado::RespostaParada& parada)
{
    const auto b = a.inst.banco();
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    for (int volta = 0; volta < 10; ++volta, a.relogio.Advance(1)) {
        if (!(nfe::cancelamento::RespostaCompleta(resposta) && parada(resposta)))
            continue;
        const auto anteriores = nfe::cancelamento::DescartaRespostasAnteriores(
            *b, "1", "123", kChave, [&](const QString& c) { return parada(c); });
        if (anteriores.anterior || !fs::FileExists(resposta))
            continue;
        const auto r = nfe::cancelamento::LeResposta(resposta);
        if (!r)
            return {};
        if (nfe::estado::DesfechoDoStatus(Pedido::Cancelamento, r->status) == nfe::estado::Desfecho::Encerra)
            nfe::estado::EncerraEntregas(*b, Pedido::Cancelamento, "1", "123", QStringLiteral("rejeição ") + r->status);
        return r->status;
    }
    return {};
}

QByteArray Recusa(const QByteArray& status, const QByteArray& pedido)
{
    return "2;STANDIN-1.0;" + status + ";Rejeicao: Prazo de cancelamento superior ao previsto (" + pedido + ");" +
           kChave.toLatin1() + ";110111;1;;2024-05-06T10:00:30-03:00\r\n";
}

}  // namespace

// The NF-e's cancellation refused, the return folder on a file server whose clock leads this
// machine's by 5 s (or lags it): the wait shows the refusal once it stood and ends the request on
// it; the clerk asks again 3.5 s later. The hand-over puts the refusal read aside, as one that
// stood (this copy saw it stand): the new request's wait is not shown the first refusal, and takes
// its own answer as its own.
TEST(LeitoresDeResposta, ACancellationAskedAgainAfterARefusalIsNotShownTheFirstRefusal)
{
    for (const int servidor : {5, -5, 0}) {
        SCOPED_TRACE(servidor);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        const assentada::ServidorComRelogio relogio(servidor);
        Passo(kCancelamento.prepara, a);
        EntregaCancelamento(a);
        const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
        ASSERT_TRUE(a.monitor->Grava(resposta, Recusa("501", "PEDIDO UM")));
        ASSERT_TRUE(relogio.Carimbada(resposta));
        nfe::estado::RespostaParada parada;
        EXPECT_EQ(EsperaCancelamento(a, parada), "501");
        EXPECT_FALSE(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123"));

        a.relogio.Advance(3);  // and half a second
        EntregaCancelamento(a);
        EXPECT_FALSE(fs::FileExists(resposta));
        const auto segundo = nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123");
        ASSERT_TRUE(segundo);
        EXPECT_EQ(segundo->anteriores, 0);

        ASSERT_TRUE(a.monitor->Grava(resposta, Recusa("502", "PEDIDO DOIS")));
        ASSERT_TRUE(relogio.Carimbada(resposta));
        nfe::estado::RespostaParada outra;
        EXPECT_EQ(EsperaCancelamento(a, outra), "502");
        EXPECT_EQ(Desfecho(*b, segundo->id), QStringLiteral("rejeição 502"));
    }
}

// CT-e 1/15's cancellation lost by the monitor (the status query ends its wait) and asked again;
// the lost request's report lands whole on a file server whose clock leads this machine's by 5 s.
// The wait and the owner judge it whole alike: it is given to neither request, shown labelled, and
// the new request stays out until the authority's answer, recorded.
TEST(LeitoresDeResposta, ALostCancellationsReportStampedAheadIsNotTakenByTheNextRequest)
{
    const assentada::ServidorComRelogio relogio(5);
    const Tipo& t = kCancelamentoCte;
    const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
    Cena& c = *cena;
    const auto segundo = t.aberta(c);
    ASSERT_TRUE(segundo);
    ASSERT_EQ(segundo->anteriores, 1);
    const QString r = t.relatorio(c);
    ASSERT_TRUE(c.monitor().Grava(r, "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n"));
    ASSERT_TRUE(relogio.Carimbada(r));
    nfe::estado::RespostaParada parada;
    const Leitor& espera = LeitorChamado(t.espera);
    for (int volta = 0; volta < 8 && fs::FileExists(r); ++volta, c.relogio().Advance(1))
        espera.le(c, parada);
    EXPECT_FALSE(fs::FileExists(r));
    const QStringList vistas = t.mostradas(c);
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].contains("(PEDIDO UM)"));
    const auto aberta = t.aberta(c);
    ASSERT_TRUE(aberta);
    EXPECT_EQ(aberta->id, segundo->id);
    t.registra(c);
    for (int volta = 0; volta < 6 && !t.gravado(c); ++volta, c.relogio().Advance(1))
        espera.le(c, parada);
    EXPECT_TRUE(t.gravado(c));
}

}  // namespace leitores

namespace leitores {

// A manifest event's wait reads the authority's refusal; while the window records it, the monitor
// answers the clerk's next request of the event under the same name (135, its answer the same
// size, written later). The window's removal of what it read leaves the registration, unread, for
// its reader; the answer still as read goes.
TEST(LeitoresDeResposta, ATransportEventsWaitRemovesItsAnswerOnlyAsItReadIt)
{
    CenaTransporte c;
    const Evento& ev = kEvEncMdfe;
    const QString resposta = ev.Resposta(c), erro = ev.Erro(c);
    auto espera = [&] {
        return mdfe::AguardaArquivos(resposta, erro, QString(), [] { return false; }, [](int) {}, true);
    };
    const QByteArray recusa = RespostaEvento(false, c.chaveMdf, ev.tipo, 0, "631");
    const QByteArray registro = RespostaEvento(false, c.chaveMdf, ev.tipo, 0, "135");
    ASSERT_EQ(recusa.size(), registro.size());
    GravaResposta(c, resposta, recusa);
    const mdfe::EsperaEvento lida = espera();
    ASSERT_EQ(lida.desfecho, mdfe::Desfecho::Resposta);
    ASSERT_TRUE(lida.lido);
    EXPECT_EQ(lida.resposta.codigo, "631");
    ASSERT_TRUE(c.monitor().Grava(resposta, registro));
    ASSERT_TRUE(assentada::Assenta(resposta, 30));
    mdfe::RetiraLido(lida);
    ASSERT_TRUE(fs::FileExists(resposta));
    EXPECT_EQ(eventos::le(resposta), registro);

    const mdfe::EsperaEvento propria = espera();
    ASSERT_EQ(propria.desfecho, mdfe::Desfecho::Resposta);
    EXPECT_EQ(propria.resposta.codigo, "135");
    mdfe::RetiraLido(propria);
    EXPECT_FALSE(fs::FileExists(resposta));
}

// The identity an answer is removed by: a report written again under its name since it was seen,
// as long as the one seen (the next report of the document, naming another batch) and later, is
// not the one seen, and stays.
TEST(LeitoresDeResposta, AnAnswerOfTheSameSizeWrittenSinceIsNotTheOneSeen)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const QString erro = a.pastas.retorno + kChave + "-nfe.err";
    const QByteArray primeiro = "Lote: 000000000000001 - Rejeicao: Falha no Schema XML da NF-e\r\n";
    const QByteArray segundo = "Lote: 000000000000002 - Rejeicao: Falha no Schema XML da NF-e\r\n";
    ASSERT_TRUE(a.monitor->Grava(erro, primeiro));
    ASSERT_TRUE(assentada::Assenta(erro, 60));
    const auto visto = nfe::estado::VistaDaResposta(erro);
    ASSERT_TRUE(visto);
    EXPECT_TRUE(nfe::estado::AindaComoVista(*visto));
    ASSERT_TRUE(a.monitor->Grava(erro, segundo));
    ASSERT_TRUE(assentada::Assenta(erro, 30));
    EXPECT_FALSE(nfe::estado::AindaComoVista(*visto));
    EXPECT_FALSE(nfe::estado::ApagaComoVista(*visto));
    EXPECT_EQ(eventos::le(erro), segundo);
}

}  // namespace leitores

namespace leitores {

namespace {

// NF-e 1/123 handed over (its batch 1 read), lost twice (the status query ends each wait) and sent a
// third time: two answers owed. The first request's report, naming its batch, lies under the key.
struct TresEnvios {
    eventos::Ambiente a;
    db::DatabasePtr b;
    QString erro;
    QByteArray relatorio = "Lote: 000000000000001 - Rejeicao: Falha no Schema XML da NF-e\r\n";
    TresEnvios()
    {
        a.monitor->Para();
        b = a.inst.banco();
        a.gravaNota("123", kChave, "N", "N");
        nfe::estado::GuardaLoteEntrega(*b, kChave, "000000000000001");
        for (int i = 0; i < 2; ++i) {
            nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
            QString recusa;
            EXPECT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, &recusa)) << recusa.toStdString();
        }
        EXPECT_EQ(aberta().anteriores, 2);
        erro = a.pastas.retorno + kChave + "-nfe.err";
        EXPECT_TRUE(a.monitor->Grava(erro, relatorio));
        EXPECT_TRUE(assentada::Assenta(erro));
    }
    nfe::estado::Entrega aberta() { return *nfe::estado::EntregaAbertaDaChave(*b, kChave); }
    // The emission window's reading of the report: seen, then whose it is.
    std::pair<nfe::estado::RespostaVista, nfe::estado::DonoDoRelatorio> le()
    {
        const auto visto = nfe::estado::VistaDaResposta(erro);
        EXPECT_TRUE(visto);
        const auto d = nfe::estado::RelatorioDaEmissao(*b, aberta(), relatorio, nfe::ArquivoPedidoNfe(kChave));
        EXPECT_EQ(d.dono, nfe::estado::DonoRelatorio::Anterior);
        return {visto.value_or(nfe::estado::RespostaVista{}), d};
    }
};

}  // namespace

// The emission window read the earlier request's report; before it charges it the monitor writes
// the resent request's own refusal under the key. What was read is charged; the new report, never
// read, stays for the wait.
TEST(LeitoresDeResposta, TheEmissionWindowRemovesTheReportAsItReadItNotAsItLiesAtTheRemoval)
{
    TresEnvios t;
    const auto [visto, dono] = t.le();
    const QByteArray proprio = "Rejeicao: Duplicidade de NF-e (PEDIDO TRES), escrita depois da leitura\r\n";
    ASSERT_TRUE(t.a.monitor->Grava(t.erro, proprio));
    ASSERT_TRUE(assentada::Assenta(t.erro, 30));
    EXPECT_TRUE(nfe::estado::PoeDeLadoRelatorioAnterior(t.b, t.aberta(), dono, visto));
    ASSERT_TRUE(fs::FileExists(t.erro));
    EXPECT_EQ(eventos::le(t.erro), proprio);
    EXPECT_EQ(t.aberta().anteriores, 1);
}

// The emission window read the earlier request's report, and another reader of the key took it and
// charged it first (removed by the resent request's hand-over, which charges what it reads). The
// window finds it gone before its charge: it charges nothing again, and the request still owes the
// other earlier request its answer.
TEST(LeitoresDeResposta, AReportAnotherReaderTookIsNotChargedAgain)
{
    TresEnvios t;
    const auto [visto, dono] = t.le();
    ASSERT_EQ(nfe::estado::RetiraRespostaLida(*t.b, t.erro,
                                              [&](db::Database& b) { return nfe::estado::DescontaRespostaAnterior(b, t.aberta()); }),
              nfe::estado::Retirada::Retirada);
    EXPECT_EQ(t.aberta().anteriores, 1);
    // A hand-over in between forgets the marks of the answers gone.
    nfe::estado::PoeDeLadoNaEntrega(
        t.b, {t.erro}, [](const QString&) { return nfe::estado::Lida::PostaDeLado; },
        [](db::Database&) { return false; }, [](db::Database&, bool) { return false; });
    EXPECT_TRUE(nfe::estado::PoeDeLadoRelatorioAnterior(t.b, t.aberta(), dono, visto));
    EXPECT_EQ(t.aberta().anteriores, 1);
}

}  // namespace leitores

namespace leitores {

namespace {

// What an event's wait shows first of the reports kept with the requests of its name (as each
// window runs it at the start of its wait), and the database that keeps them.
struct EsperaDoEvento {
    const Tipo* tipo;
    std::function<QStringList(Cena&)> mostra;
    std::function<db::DatabasePtr(Cena&)> banco;
};

std::function<QStringList(Cena&)> MostraNfe(Pedido tipo, int nSeq)
{
    return [tipo, nSeq](Cena& c) {
        QStringList linhas;
        for (const auto& r : nfe::estado::MostraRespostasIncertas(*Nfe(c).inst.banco(), tipo, "1", "123", nSeq))
            linhas << nfe::estado::LinhasRespostaGuardada(r);
        return linhas;
    };
}

EsperaDoEvento EsperaTransporte(const Tipo* tipo, const Evento& ev)
{
    return {tipo,
            [ev](Cena& c) {
                QListWidget lista;
                transporte::MostraRespostasIncertas(ev.Banco(c), &lista, ev.Chave(c), ev.tipo, ev.seq);
                QStringList linhas;
                for (int i = 0; i < lista.count(); ++i)
                    linhas << lista.item(i)->text();
                return linhas;
            },
            [ev](Cena& c) { return ev.ehCte ? Transporte(c).bancoCte : Transporte(c).bancoMdf; }};
}

}  // namespace

// Each event asked again after its first request was lost (its wait ended by the status query, or,
// for the voiding, given up), while that request's report lies whole under the name: the hand-over
// charges it to the first request and keeps its text with that request's record, in the charge's
// transaction, before the file goes. The next wait shows it once, labelled as the earlier
// request's answer, never as this one's; the request handed over owes nothing more, the voiding's
// count included (a text kept only to be shown leaves nothing uncertain).
TEST(LeitoresDeResposta, AnEarlierRequestsAnswerAtTheEventHandOverIsKeptWithItAndShownOnce)
{
    const auto nfe = [](Cena& c) { return Nfe(c).inst.banco(); };
    const EsperaDoEvento esperas[] = {
        {&kCancelamento, MostraNfe(Pedido::Cancelamento, 0), nfe},
        {&kCartaNfe, MostraNfe(Pedido::CartaCorrecao, 1), nfe},
        EsperaTransporte(&kCancelamentoCte, kEvCancCte),
        EsperaTransporte(&kCartaCte, kEvCartaCte),
        EsperaTransporte(&kEncerramentoMdfe, kEvEncMdfe),
        EsperaTransporte(&kCancelamentoMdfe, kEvCancMdfe),
    };
    const QByteArray texto = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    for (const EsperaDoEvento& e : esperas) {
        const Tipo& t = *e.tipo;
        SCOPED_TRACE(t.nome);
        const std::unique_ptr<Cena> cena = t.cena();
        Cena& c = *cena;
        t.prepara(c);
        t.entrega(c);  // lost by the monitor
        const auto primeiro = t.aberta(c);
        ASSERT_TRUE(primeiro);
        t.encerra(c);
        const QString r = t.relatorio(c);
        ASSERT_TRUE(c.monitor().Grava(r, texto));
        ASSERT_TRUE(assentada::Assenta(r));

        t.entrega(c);
        EXPECT_FALSE(fs::FileExists(r));
        const auto segundo = t.aberta(c);
        ASSERT_TRUE(segundo);
        EXPECT_NE(segundo->id, primeiro->id);
        EXPECT_EQ(segundo->anteriores, 0);
        const db::DatabasePtr banco = e.banco(c);
        auto rs = banco->OpenRecordset("select entrega, texto, tamanho, cobrada from respostas_incertas");
        if (rs.Eof()) {
            ADD_FAILURE() << "nothing of the answer removed was kept";
            continue;
        }
        EXPECT_EQ(rs["entrega"].value().toLongLong(), primeiro->id);
        EXPECT_EQ(rs["texto"].value().toByteArray(), texto);
        EXPECT_EQ(rs["tamanho"].value().toLongLong(), texto.size());
        EXPECT_EQ(rs["cobrada"].value().toInt(), 1);
        rs.MoveNext();
        EXPECT_TRUE(rs.Eof());
        rs.Close();

        const QStringList linhas = e.mostra(c);
        EXPECT_EQ(linhas, (QStringList{anterior_mostrada::Rotulo(QFileInfo(r).fileName()),
                                       "    Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)"}));
        // Shown once.
        EXPECT_TRUE(e.mostra(c).isEmpty());
        // Nothing was recorded on the request handed over: it still waits for its own answer.
        const auto aberta = t.aberta(c);
        ASSERT_TRUE(aberta);
        EXPECT_EQ(aberta->id, segundo->id);
        EXPECT_EQ(aberta->anteriores, 0);
        EXPECT_FALSE(t.gravado(c));
    }
}

}  // namespace leitores

namespace leitores {

namespace {

// An NF-e event asked through its own window as the clerk asks it, against the monitor's stand-in.
class PelaJanela {
public:
    virtual ~PelaJanela() = default;
    virtual db::DatabasePtr banco() = 0;
    virtual standin::StandInUniNfe& monitor() = 0;
    // The first request taken by the monitor and never answered, its wait given up, and ended where
    // the clerk can end it (the status query the window opens; the voiding has no other way out
    // than asking again).
    virtual void perde(DialogScript& d) = 0;
    // The monitor's report of the first request under the event's name.
    virtual QString relatorio() = 0;
    // The clerk asks again in a new window; the monitor answers this request a few seconds later,
    // registering it or refusing it with motivo. The window's list once its wait ended.
    virtual QStringList pede(DialogScript& d, bool registra, const QString& motivo) = 0;
    // What the refusal records on the request it answers, and the registration on the document.
    virtual QString desfechoDaRecusa() = 0;
    virtual bool registrado() = 0;
};

class CancelamentoPelaJanela : public PelaJanela {
public:
    db::DatabasePtr banco() override { return b.e.inst.banco(); }
    standin::StandInUniNfe& monitor() override { return *b.e.monitor; }
    void perde(DialogScript& d) override { saidas::PrimeiroSemResposta(b, d); }
    QString relatorio() override { return nfe::cancelamento::ArquivoErroResposta(kChave); }
    QStringList pede(DialogScript& d, bool registra, const QString& motivo) override
    {
        standin::RespostaCancelamento r;
        r.atraso = 5;
        if (!registra) {
            r.cStat = QStringLiteral("501");
            r.xMotivo = motivo;
        }
        QStringList linhas;
        b.solicita(r, [&](frmnfcancela& w) {
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
            if (registra)
                d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
            linhas = eventos::itens(w.List1);
        });
        return linhas;
    }
    QString desfechoDaRecusa() override { return QStringLiteral("rejeição 501"); }
    bool registrado() override { return b.e.campo("nf_dados", "ok") == "C"; }

    saidas::Cancela b;
};

class CartaPelaJanela : public PelaJanela {
public:
    db::DatabasePtr banco() override { return b.e.inst.banco(); }
    standin::StandInUniNfe& monitor() override { return *b.e.monitor; }
    void perde(DialogScript& d) override { saidas::PrimeiraCartaSemResposta(b, d); }
    QString relatorio() override { return Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1); }
    QStringList pede(DialogScript& d, bool registra, const QString& motivo) override
    {
        b.respostas->cce = {};
        b.respostas->cce.atraso = 5;
        if (!registra) {
            b.respostas->cce.cStat = QStringLiteral("594");
            b.respostas->cce.xMotivo = motivo;
        }
        saidas::Carta j(saidas::kTextoB);
        EXPECT_EQ(j.w.txtnrev->text(), "1");
        d.expectMsg("Confirma", dlg::vbYes);
        j.w.Command1_Click();
        return eventos::itens(j.w.List1);
    }
    QString desfechoDaRecusa() override { return QStringLiteral("rejeição 594"); }
    bool registrado() override
    {
        return banco()->Scalar("select texto from CartaCorr where serie = '1' and nf = '123' and nrev = 1").toString() ==
               saidas::kTextoB;
    }

    saidas::Cancela b;
};

class InutilizacaoPelaJanela : public PelaJanela {
public:
    db::DatabasePtr banco() override { return a.inst.banco(); }
    standin::StandInUniNfe& monitor() override { return *a.monitor; }
    void perde(DialogScript& d) override { saidas::SolicitaSemResposta(a, d, "5", false); }
    QString relatorio() override { return nfe::inut::ArquivoErro(saidas::IdInutilizacao("5")); }
    QStringList pede(DialogScript& d, bool registra, const QString& motivo) override
    {
        a.respostas->inutilizacao = {};
        a.respostas->inutilizacao.atraso = 5;
        if (!registra) {
            a.respostas->inutilizacao.cStat = QStringLiteral("252");
            a.respostas->inutilizacao.xMotivo = motivo;
        }
        saidas::Inutiliza i("5");
        i.v.Command1_Click();
        const QStringList linhas = eventos::itens(i.v.List1);
        // CONFIRMAR records the number voided from the archive the monitor filed.
        if (registra) {
            d.expectMsg("Inutilização Concluída Com Sucesso!");
            i.v.Command2_Click();
        }
        return linhas;
    }
    QString desfechoDaRecusa() override { return QStringLiteral("SEFAZ: rejeição 252"); }
    bool registrado() override
    {
        return banco()->Scalar("select ok from nf_dados where serie = '1' and nfnr = '5'").toString() == "I";
    }

    eventos::Ambiente a;
};

}  // namespace

// The NF-e's cancellation, letter and voiding, each asked through its window: the first request
// taken by the monitor and never answered, its wait given up, and ended where the clerk can end
// it; then the monitor's report of that request lands whole under the event's name. Asked again,
// the hand-over charges the report to the first request and keeps its text with it before the file
// goes; the new wait shows it once, labelled as an earlier request's answer, and ends on this
// request's own answer (a refusal, recorded on it, never on the first). Asked a third time, that
// wait does not show the earlier text again, and its registration is recorded. The voiding's first
// request is still out when the clerk asks again (asking again is its only way out): the state the
// window reads first takes the report as that request's own answer and ends it, before the
// hand-over; the new wait still ends on its own answer.
TEST(LeitoresDeResposta, AnEarlierRequestsAnswerAtTheNfeEventWindowsHandOverIsShownOnceAndTheWaitEndsOnItsOwn)
{
    const struct Caso {
        const char* nome;
        const char* tipo;  // the requests' record
        std::function<std::unique_ptr<PelaJanela>()> janela;
        bool naEntrega;            // the report reaches the hand-over, which keeps it
        const char* fimPrimeiro;   // the first request's outcome once asked again (nullptr: as it was)
    } casos[] = {
        {"cancelamento", "CANC", [] { return std::make_unique<CancelamentoPelaJanela>(); }, true, nullptr},
        {"carta de correcao", "CCE", [] { return std::make_unique<CartaPelaJanela>(); }, true, nullptr},
        {"inutilizacao", "INUT", [] { return std::make_unique<InutilizacaoPelaJanela>(); }, false, "erro do monitor"},
    };
    const QByteArray texto = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    const QString recusa = QStringLiteral("Rejeicao: Prazo do evento excedido (PEDIDO DOIS)");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::unique_ptr<PelaJanela> j = c.janela();
        const db::DatabasePtr banco = j->banco();
        DialogScript d;
        const auto pedidos = [&] {
            QList<std::pair<qint64, QString>> p;
            for (auto rs = banco->OpenRecordset("select rowid, coalesce(desfecho, '') from nf_entregas where tipo = ? "
                                                "order by rowid",
                                                {c.tipo});
                 !rs.Eof(); rs.MoveNext())
                p << std::pair{rs[0].value().toLongLong(), rs[1].toString()};
            return p;
        };
        j->perde(d);
        const auto primeiro = pedidos();
        ASSERT_EQ(primeiro.size(), 1);
        const QString r = j->relatorio();
        ASSERT_TRUE(j->monitor().Grava(r, texto));
        ASSERT_TRUE(assentada::Assenta(r));

        const anterior_mostrada::Lista segunda = anterior_mostrada::Separa(j->pede(d, false, recusa));
        EXPECT_FALSE(fs::FileExists(r));
        if (c.naEntrega) {
            // Kept with the first request, charged to it, and shown.
            auto rs = banco->OpenRecordset("select entrega, texto, cobrada, mostrada from respostas_incertas");
            if (rs.Eof()) {
                ADD_FAILURE() << "nothing of the answer removed was kept";
            } else {
                EXPECT_EQ(rs["entrega"].value().toLongLong(), primeiro[0].first);
                EXPECT_EQ(rs["texto"].value().toByteArray(), texto);
                EXPECT_EQ(rs["cobrada"].value().toInt(), 1);
                EXPECT_EQ(rs["mostrada"].value().toInt(), 1);
                rs.MoveNext();
                EXPECT_TRUE(rs.Eof());
            }
            rs.Close();
            // Shown once, labelled.
            EXPECT_EQ(segunda.rotulos, QStringList{anterior_mostrada::Rotulo(QFileInfo(r).fileName())});
            EXPECT_EQ(segunda.trechos, QStringList{"    Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)"});
        }
        // Nowhere as this request's answer: the wait ended on its own refusal, recorded on it; the
        // first keeps its outcome (the voiding's, its own report).
        EXPECT_FALSE(segunda.fora.join(u'|').contains("PEDIDO UM")) << segunda.fora.join(u'|').toStdString();
        EXPECT_TRUE(segunda.fora.join(u'|').contains("(PEDIDO DOIS)")) << segunda.fora.join(u'|').toStdString();
        const auto depois = pedidos();
        ASSERT_EQ(depois.size(), 2);
        EXPECT_EQ(depois[0].first, primeiro[0].first);
        EXPECT_EQ(depois[0].second, c.fimPrimeiro ? QString::fromUtf8(c.fimPrimeiro) : primeiro[0].second);
        EXPECT_EQ(depois[1].second, j->desfechoDaRecusa());
        EXPECT_FALSE(j->registrado());

        // Asked again: that wait shows the earlier text no more, and the registration is recorded.
        // The second request's own refusal, read by its wait and left, goes at this hand-over with
        // its text shown once more, labelled as an earlier request's, never as this one's.
        const QStringList terceira = j->pede(d, true, {});
        const anterior_mostrada::Lista t3 = anterior_mostrada::Separa(terceira);
        EXPECT_EQ(t3.blocos, 1) << terceira.join(u'|').toStdString();
        EXPECT_EQ(banco->Scalar("select count(*) from respostas_incertas where cobrada = 1 and mostrada = 1 and "
                                "instr(cast(texto as text), '(PEDIDO DOIS)') > 0")
                      .toInt(),
                  1);
        EXPECT_FALSE(t3.fora.join(u'|').contains("PEDIDO DOIS")) << terceira.join(u'|').toStdString();
        EXPECT_FALSE(terceira.join(u'|').contains("PEDIDO UM")) << terceira.join(u'|').toStdString();
        EXPECT_TRUE(j->registrado());
        d.verify();
    }
}

}  // namespace leitores

namespace leitores {

namespace {

// What the table of respostas_incertas holds of the one text kept, read as it is stored.
struct Guardada {
    qint64 entrega = -1;
    QByteArray texto;
    int cobrada = -1;
    QString nome;
};
std::optional<Guardada> UnicaGuardada(db::Database& banco)
{
    auto rs = banco.OpenRecordset("select entrega, texto, cobrada, coalesce(nome, '') as nome from respostas_incertas");
    if (rs.Eof())
        return std::nullopt;
    Guardada g{rs["entrega"].value().toLongLong(), rs["texto"].value().toByteArray(), rs["cobrada"].value().toInt(),
               rs["nome"].toString()};
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof()) << "more than one text kept";
    return g;
}

// Every event's wait as the existing table has it, the voiding's too.
std::vector<EsperaDoEvento> TodasAsEsperas()
{
    const auto nfe = [](Cena& c) { return Nfe(c).inst.banco(); };
    return {
        {&kInutilizacao, MostraNfe(Pedido::Inutilizacao, 0), nfe},
        {&kCancelamento, MostraNfe(Pedido::Cancelamento, 0), nfe},
        {&kCartaNfe, MostraNfe(Pedido::CartaCorrecao, 1), nfe},
        EsperaTransporte(&kCancelamentoCte, kEvCancCte),
        EsperaTransporte(&kCartaCte, kEvCartaCte),
        EsperaTransporte(&kEncerramentoMdfe, kEvEncMdfe),
        EsperaTransporte(&kCancelamentoMdfe, kEvCancMdfe),
    };
}

// The lines a wait shows once of a text kept as an earlier request's answer.
QStringList LinhasDaAnterior(const QString& caminho, const QByteArray& texto)
{
    return {anterior_mostrada::Rotulo(QFileInfo(caminho).fileName()), "    " + QString::fromLatin1(texto).trimmed()};
}

}  // namespace

// A report lying under an event's name when its first request is handed over, no request of the
// name on record (left by a request whose record is lost, or made by another program): the
// hand-over charges it to none and removes it only once its text is kept under the name, in the
// charge's transaction. The wait of the request handed over shows it once, labelled as an
// earlier request's answer, never as its own; the request owes nothing, nothing is recorded on
// it, and it still waits for its own answer.
TEST(LeitoresDeResposta, AReportUnderANameNoRequestOnRecordOwnsIsKeptAtTheHandOverAndShownOnce)
{
    const QByteArray texto = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO SEM REGISTRO)\r\n";
    for (const EsperaDoEvento& e : TodasAsEsperas()) {
        const Tipo& t = *e.tipo;
        SCOPED_TRACE(t.nome);
        const std::unique_ptr<Cena> cena = t.cena();
        Cena& c = *cena;
        t.prepara(c);
        ASSERT_FALSE(t.aberta(c));
        const QString r = t.relatorio(c);
        ASSERT_TRUE(c.monitor().Grava(r, texto));
        ASSERT_TRUE(assentada::Assenta(r));

        t.entrega(c);
        EXPECT_FALSE(fs::FileExists(r));
        const auto aberta = t.aberta(c);
        ASSERT_TRUE(aberta);
        EXPECT_EQ(aberta->anteriores, 0);
        const auto g = UnicaGuardada(*e.banco(c));
        if (!g) {
            ADD_FAILURE() << "nothing of the report removed was kept";
            continue;
        }
        EXPECT_EQ(g->entrega, 0);
        EXPECT_EQ(g->texto, texto);
        EXPECT_EQ(g->cobrada, 1);
        EXPECT_FALSE(g->nome.isEmpty());

        EXPECT_EQ(e.mostra(c), LinhasDaAnterior(r, texto));
        EXPECT_TRUE(e.mostra(c).isEmpty());
        const auto depois = t.aberta(c);
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->id, aberta->id);
        EXPECT_EQ(depois->anteriores, 0);
        EXPECT_FALSE(t.gravado(c));
    }
}

// A report under the name of another number, key or sequence is never shown by this one's wait.
TEST(LeitoresDeResposta, AReportKeptUnderANameIsShownByThatNamesWaitOnly)
{
    CenaNfe c;
    eventos::Ambiente& a = Nfe(c);
    a.gravaNota();
    nfe::cce::CriaTabelaCartaCorr(*a.inst.banco());
    const QString r = Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1);
    ASSERT_TRUE(a.monitor->Grava(r, "Rejeicao: Falha na conexao com a SEFAZ\r\n"));
    ASSERT_TRUE(assentada::Assenta(r));
    EntregaCarta(a);
    ASSERT_FALSE(fs::FileExists(r));
    const auto b = a.inst.banco();
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::CartaCorrecao, "1", "123", 2).isEmpty());
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::CartaCorrecao, "1", "124", 1).isEmpty());
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::CartaCorrecao, "2", "123", 1).isEmpty());
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123").isEmpty());
    EXPECT_EQ(nfe::estado::MostraRespostasIncertas(*b, Pedido::CartaCorrecao, "1", "0123", 1).size(), 1);
}

// Each event's first request read its own report (the voiding's and the cancellation's state
// reading at the clerk's next click, the transport events' wait), and a report lies under the
// name again when the clerk asks again: owed to none, it is charged to none (the first request's
// outcome stays), and goes only once its text is kept with the first request's record, shown once
// by the next wait as an earlier request's answer. The request handed over owes nothing: for the
// voiding, whose count of owed answers asks for the texts given to neither, a third request owes
// only the second's.
TEST(LeitoresDeResposta, AReportLyingAfterItsRequestReadItsOwnIsKeptAtTheHandOverAndShownOnce)
{
    const auto nfe = [](Cena& c) { return Nfe(c).inst.banco(); };
    struct Caso {
        EsperaDoEvento espera;
        std::function<void(Cena&)> lePropria;  // the first request's own answer read
    };
    const auto estado = [](Cena& c) { nfe::estado::SituacaoAtual(Nfe(c).inst.banco(), "1", "123"); };
    const auto esperaTransporte = [](const Evento& ev) {
        return [&ev](Cena& c) {
            nfe::estado::RespostaParada parada;
            ev.Espera(c, parada);
        };
    };
    const Caso casos[] = {
        {{&kInutilizacao, MostraNfe(Pedido::Inutilizacao, 0), nfe}, estado},
        {{&kCancelamento, MostraNfe(Pedido::Cancelamento, 0), nfe}, estado},
        {EsperaTransporte(&kCancelamentoCte, kEvCancCte), esperaTransporte(kEvCancCte)},
        {EsperaTransporte(&kCartaCte, kEvCartaCte), esperaTransporte(kEvCartaCte)},
        {EsperaTransporte(&kEncerramentoMdfe, kEvEncMdfe), esperaTransporte(kEvEncMdfe)},
        {EsperaTransporte(&kCancelamentoMdfe, kEvCancMdfe), esperaTransporte(kEvCancMdfe)},
    };
    const QByteArray proprio = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    const QByteArray outro = "Rejeicao: Duplicidade de evento (ESCRITA DEPOIS)\r\n";
    for (const Caso& k : casos) {
        const EsperaDoEvento& e = k.espera;
        const Tipo& t = *e.tipo;
        SCOPED_TRACE(t.nome);
        const std::unique_ptr<Cena> cena = t.cena();
        Cena& c = *cena;
        t.prepara(c);
        t.entrega(c);
        const auto primeiro = t.aberta(c);
        ASSERT_TRUE(primeiro);
        const QString r = t.relatorio(c);
        ASSERT_TRUE(c.monitor().Grava(r, proprio));
        ASSERT_TRUE(assentada::Assenta(r));
        k.lePropria(c);
        ASSERT_FALSE(t.aberta(c)) << "the first request's own report did not end its wait";
        const db::DatabasePtr banco = e.banco(c);
        const auto desfecho = [&] {
            return banco
                ->Scalar(QStringLiteral("select coalesce(desfecho, '') from %1 where rowid = ?")
                             .arg(dynamic_cast<CenaNfe*>(&c) ? "nf_entregas" : "EntregasTransporte"),
                         {primeiro->id})
                .toString();
        };
        const QString lido = desfecho();
        ASSERT_FALSE(lido.isEmpty());
        // What its wait showed of it is done with.
        e.mostra(c);
        ASSERT_TRUE(c.monitor().Grava(r, outro));
        ASSERT_TRUE(assentada::Assenta(r));

        t.entrega(c);
        EXPECT_FALSE(fs::FileExists(r));
        const auto segundo = t.aberta(c);
        ASSERT_TRUE(segundo);
        EXPECT_NE(segundo->id, primeiro->id);
        EXPECT_EQ(segundo->anteriores, 0);
        EXPECT_EQ(desfecho(), lido);
        const auto g = UnicaGuardada(*banco);
        if (!g) {
            ADD_FAILURE() << "nothing of the report removed was kept";
            continue;
        }
        EXPECT_EQ(g->entrega, primeiro->id);
        EXPECT_EQ(g->texto, outro);
        EXPECT_EQ(g->cobrada, 1);

        EXPECT_EQ(e.mostra(c), LinhasDaAnterior(r, outro));
        EXPECT_TRUE(e.mostra(c).isEmpty());
        const auto depois = t.aberta(c);
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->id, segundo->id);
        EXPECT_EQ(depois->anteriores, 0);
        EXPECT_FALSE(t.gravado(c));
        if (&t == &kInutilizacao) {
            t.entrega(c);
            const auto terceiro = t.aberta(c);
            ASSERT_TRUE(terceiro);
            EXPECT_EQ(terceiro->anteriores, 1);
        }
    }
}

// Each event asked again after its first request was lost, the second request's file still lying
// in the monitor's send folder (not taken yet), when the first request's report lands: the second
// one's wait reads it as the first's (only an earlier request could own it), charges it to it and
// removes it only once its text is kept with the second's record, in the charge's transaction.
// The wait shows it once, labelled as an earlier request's answer; nothing is recorded on the
// second, which owes nothing more and still waits.
TEST(LeitoresDeResposta, AnEarlierRequestsReportReadWhileTheRequestLiesInTheSendFolderIsKeptAndShownOnce)
{
    const auto nfe = [](Cena& c) { return Nfe(c).inst.banco(); };
    struct Caso {
        EsperaDoEvento espera;
        std::function<QString(Cena&)> pedido;  // the request's file in the send folder
        const char* leitor;                    // its wait
    };
    const auto pedidoTransporte = [](const Evento& ev) { return [&ev](Cena& c) { return ev.Pedido(c); }; };
    const Caso casos[] = {
        {{&kInutilizacao, MostraNfe(Pedido::Inutilizacao, 0), nfe},
         [](Cena&) { return nfe::inut::ArquivoPedido(Id()); }, "inutilizacao: espera"},
        {{&kCancelamento, MostraNfe(Pedido::Cancelamento, 0), nfe},
         [](Cena&) { return nfe::cancelamento::ArquivoPedido(kChave); }, "cancelamento: espera"},
        {EsperaTransporte(&kCancelamentoCte, kEvCancCte), pedidoTransporte(kEvCancCte), "cancelamento do CT-e: espera"},
        {EsperaTransporte(&kCartaCte, kEvCartaCte), pedidoTransporte(kEvCartaCte), "carta do CT-e: espera"},
        {EsperaTransporte(&kEncerramentoMdfe, kEvEncMdfe), pedidoTransporte(kEvEncMdfe),
         "encerramento do MDF-e: espera"},
        {EsperaTransporte(&kCancelamentoMdfe, kEvCancMdfe), pedidoTransporte(kEvCancMdfe),
         "cancelamento do MDF-e: espera"},
    };
    const QByteArray texto = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    for (const Caso& k : casos) {
        const EsperaDoEvento& e = k.espera;
        const Tipo& t = *e.tipo;
        SCOPED_TRACE(t.nome);
        const std::unique_ptr<Cena> cena = t.ComAnteriorDevido();
        Cena& c = *cena;
        const auto segundo = t.aberta(c);
        ASSERT_TRUE(segundo);
        ASSERT_EQ(segundo->anteriores, 1);
        const QString pedido = k.pedido(c);
        ASSERT_TRUE(fs::CreateFolder(QFileInfo(fs::Resolve(pedido)).path(), true));
        ASSERT_TRUE(text::WriteFileAtomic(fs::Resolve(pedido), "<pedido/>"));
        const QString r = t.relatorio(c);
        ASSERT_TRUE(c.monitor().Grava(r, texto));
        ASSERT_TRUE(assentada::Assenta(r));

        nfe::estado::RespostaParada parada;
        LeitorChamado(k.leitor).le(c, parada);
        EXPECT_FALSE(fs::FileExists(r));
        const auto aberta = t.aberta(c);
        ASSERT_TRUE(aberta);
        EXPECT_EQ(aberta->id, segundo->id);
        EXPECT_EQ(aberta->anteriores, 0);
        const auto g = UnicaGuardada(*e.banco(c));
        if (!g) {
            ADD_FAILURE() << "nothing of the report removed was kept";
            continue;
        }
        EXPECT_EQ(g->entrega, segundo->id);
        EXPECT_EQ(g->texto, texto);
        EXPECT_EQ(g->cobrada, 1);

        EXPECT_EQ(e.mostra(c), LinhasDaAnterior(r, texto));
        EXPECT_TRUE(e.mostra(c).isEmpty());
        EXPECT_FALSE(t.gravado(c));
    }
}

}  // namespace leitores

namespace leitores {

// The voiding of 1/123 asked through its window three times, the monitor taking the first two and
// answering neither, the third's file still lying in the send folder, not taken; the first
// request's report lands whole, and the second's text answer is being written (its first pass)
// as the clerk presses INUTILIZAR a fourth time. The click's state reading reads nothing while an
// answer is being written; the hand-over reads the first request's report, charges it to what the
// third still owed (only earlier requests could own it) and removes it only once its text is kept
// with the third's record, in the charge's transaction. The fourth request's wait shows it once,
// labelled as an earlier request's answer, and nothing is voided.
TEST(LeitoresDeResposta, TheVoidingsHandOverKeepsTheEarlierReportItChargesAndTheWaitShowsItOnce)
{
    eventos::Ambiente a;
    a.monitor->Para();
    DialogScript d;
    const auto b = a.inst.banco();
    b->Execute("update empresa set cdUF = '31'");
    ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "123"), "");
    frminutilizanfe w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfi->setText("123");
    const auto clica = [&] {
        d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
        w.Command1_Click();
    };
    const QString pedido = nfe::inut::ArquivoPedido(Id());
    for (int i = 0; i < 2; ++i) {
        clica();
        ASSERT_EQ(w.IdInutilizacao, Id());
        ASSERT_TRUE(fs::DeleteFile(fs::Resolve(pedido)));  // taken by the monitor
    }
    clica();
    ASSERT_TRUE(fs::FileExists(pedido));
    const auto terceira = nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123");
    ASSERT_TRUE(terceira);
    ASSERT_EQ(terceira->anteriores, 2);

    const QString erro = nfe::inut::ArquivoErro(Id()), resposta = nfe::inut::ArquivoResposta(Id());
    const QByteArray texto = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    ASSERT_TRUE(a.monitor->Grava(erro, texto));
    ASSERT_TRUE(assentada::Assenta(erro));
    ASSERT_TRUE(a.monitor->Grava(resposta, "Inutilizacao processada\r\n"));
    ASSERT_TRUE(assentada::Fresca(resposta));
    clica();

    EXPECT_FALSE(fs::FileExists(erro));
    auto cobrada = b->OpenRecordset("select anteriores, descontadas from nf_entregas where rowid = ?",
                                          {terceira->id});
    ASSERT_FALSE(cobrada.Eof());
    EXPECT_EQ(cobrada["anteriores"].value().toInt(), 1);
    EXPECT_EQ(cobrada["descontadas"].value().toInt(), 1);
    auto rs = b->OpenRecordset("select entrega, texto, cobrada from respostas_incertas where caminho like ?",
                               {"%" + QFileInfo(erro).fileName()});
    ASSERT_FALSE(rs.Eof()) << "nothing of the report removed was kept";
    EXPECT_EQ(rs["entrega"].value().toLongLong(), terceira->id);
    EXPECT_EQ(rs["texto"].value().toByteArray(), texto);
    EXPECT_EQ(rs["cobrada"].value().toInt(), 1);

    const QStringList lista = eventos::itens(w.List1);
    const QString rotulo = anterior_mostrada::Rotulo(QFileInfo(erro).fileName());
    EXPECT_EQ(lista.count(rotulo), 1) << lista.join(" / ").toStdString();
    EXPECT_EQ(lista.value(lista.indexOf(rotulo) + 1), "    Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)");
    EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, Pedido::Inutilizacao, "1", "123").isEmpty());
    EXPECT_NE(Ok(a), "I");
    EXPECT_TRUE(nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123"));
}

}  // namespace leitores
