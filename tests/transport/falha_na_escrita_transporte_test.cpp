// A transport event's hand-over whose write fails, or whose workstation dies at the write, right
// after the report of the request before it landed: the request's write checks the authority's
// rules, which read the document's state inside the hand-over's transaction. Nothing read there
// goes with it: the report stays under the name, and the next request's hand-over and wait charge
// it to the request that earned it, and read their own refusal as their own. And a report charged
// before that cannot be removed refuses the next hand-over: nothing is sent over it.
#include "cte_fixture.h"
#include "mdfe_eventos_apoio.h"
#include "mdfe_xml_apoio.h"

#include "invoice/controle_dados.h"
#include "platform/text.h"
#include "standin_uninfe_cte_eventos.h"
#include "standin_uninfe_eventos.h"
#include "support/resposta_assentada.h"
#include "support/resposta_inapagavel.h"
#include "nfe/entregas_nfe.h"
#include "nfe/esquema_pedido.h"
#include "transport/cte_eventos.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/mdfe_eventos.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <stdexcept>

namespace falha_na_escrita {

namespace {

struct Morta : std::runtime_error {
    Morta() : std::runtime_error("morta") {}
};

enum class Parada {
    FalhaAoGravar,  // the send folder cannot be written (a file stands in its place)
    Morta,          // the workstation dies right after the rules were checked
};
const Parada kParadas[] = {Parada::FalhaAoGravar, Parada::Morta};

// The send folder made unwritable for anyone, root included: a file takes its name.
class EnvioQuebrado {
public:
    explicit EnvioQuebrado(const QString& pasta) : pasta_(fs::Resolve(pasta))
    {
        if (pasta_.endsWith(u'/'))
            pasta_.chop(1);
        EXPECT_TRUE(QDir().rename(pasta_, pasta_ + ".fora"));
        EXPECT_TRUE(text::WriteFileAtomic(pasta_, "nao e uma pasta"));
    }
    ~EnvioQuebrado()
    {
        QFile::remove(pasta_);
        QDir().rename(pasta_ + ".fora", pasta_);
    }

private:
    QString pasta_;
};

const QByteArray kPrimeiro = "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
const QByteArray kSegundo = "Rejeicao: Falha no Schema XML (PEDIDO DOIS)\r\n";

// The request's own writer, as its window calls it: the rules checked, then the file written into
// the send folder; or the workstation dying right after the check.
std::function<bool()> Escritor(const QString& caminho, const QByteArray& bytes, Parada p)
{
    return [caminho, bytes, p]() -> bool {
        if (p == Parada::Morta) {
            transporte::ConfereRegistros();
            EXPECT_EQ(nfe::RecusaEsquema(bytes), "");
            throw Morta();
        }
        QString erro;
        const bool gravou = mdfe::GravaPedidoEvento(caminho, bytes, &erro);
        // Refused by the write itself: the request passed the schema and every rule first.
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8("Não foi possível gravar"))) << erro.toStdString();
        return gravou;
    };
}

// The first request of an event handed over, taken by the monitor and never answered; its wait
// ended by the status query. Its report lands, and at once the second's hand-over checks its
// rules and fails (p). The report is still there, as it was; the second request handed over
// then reads it as the first's (le, its wait's reader), and its own refusal, landing after, as its own.
void FalhaComRelatorioFresco(standin::StandInUniNfe& monitor, const QString& erro,
                             const std::function<void(const std::function<bool()>&)>& entrega,
                             const std::function<void()>& consulta, const std::function<void()>& le,
                             const std::function<std::optional<transporte::Entrega>()>& pendente,
                             const std::function<bool()>& escreve, Parada p)
{
    entrega([] { return true; });
    consulta();
    ASSERT_FALSE(pendente());
    ASSERT_TRUE(monitor.Grava(erro, kPrimeiro));
    ASSERT_TRUE(assentada::Fresca(erro));  // just arrived
    {
        const EnvioQuebrado quebrado(Var.PastaEnvio);
        if (p == Parada::Morta)
            EXPECT_THROW(entrega(escreve), Morta);
        else
            entrega(escreve);
    }
    EXPECT_FALSE(pendente());
    EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), kPrimeiro);

    // The clerk asks again once the report stands whole: only the first request could own it.
    ASSERT_TRUE(assentada::Assenta(erro));
    entrega([] { return true; });
    le();
    const auto fora = pendente();
    ASSERT_TRUE(fora);
    EXPECT_EQ(fora->anteriores, 0);
    EXPECT_FALSE(fs::FileExists(erro));
    ASSERT_TRUE(monitor.Grava(erro, kSegundo));
    ASSERT_TRUE(assentada::Assenta(erro));
    le();
    EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), kSegundo);
}

// The first request's report charged to it, and left where it lay as a file that cannot be
// removed: the next hand-over is refused, nothing is written to the send folder and no request
// is recorded. Once it can be removed, the next hand-over goes.
void RespostaCobradaInapagavel(standin::StandInUniNfe& monitor, const QString& erro, const QString& pedido,
                               const std::function<transporte::Permissao(const std::function<bool()>&)>& entrega,
                               const std::function<void()>& consulta,
                               const std::function<std::optional<transporte::Entrega>()>& pendente)
{
    ASSERT_TRUE(entrega([] { return true; }).permitida);
    consulta();
    ASSERT_TRUE(monitor.Grava(erro, kPrimeiro));
    ASSERT_TRUE(assentada::Assenta(erro));
    {
        const inapagavel::Inapagavel preso(erro);
        bool escrito = false;
        const auto p = entrega([&] { return escrito = true; });
        EXPECT_FALSE(p.permitida);
        EXPECT_TRUE(p.mensagem.contains(QString::fromUtf8("Não foi possível apagar a resposta de um pedido anterior")))
            << p.mensagem.toStdString();
        EXPECT_FALSE(escrito);
        EXPECT_FALSE(pendente());
        EXPECT_FALSE(fs::FileExists(pedido));
    }
    EXPECT_TRUE(entrega([] { return true; }).permitida);
    EXPECT_FALSE(fs::FileExists(erro));
    const auto fora = pendente();
    ASSERT_TRUE(fora);
    EXPECT_EQ(fora->anteriores, 0);
}

}  // namespace

class FalhaNaEscritaManifesto : public MdfeEventosJanela {
protected:
    void Consulta()
    {
        frmMDF_Consulta w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
    }
    QByteArray Pedido(const QString& tipo) const
    {
        mdfe::CabecalhoEvento c;
        c.chave = chave;
        c.tpAmb = Var.Ambiente;
        c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao);
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*inst.banco());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
        return tipo == transporte::kPedidoEncerramento
                   ? mdfe::PedidoEncerramento(c, "935260000054321", clk::Date(), emp.cdUF, emp.cdcid)
                   : mdfe::PedidoCancelamento(c, "935260000054321", "CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
    }
    static QString NomePedido(const QString& tipo, const QString& chave)
    {
        return tipo == transporte::kPedidoEncerramento ? mdfe::ArquivoPedidoEncerramento(chave)
                                                       : mdfe::ArquivoPedidoCancelamento(chave);
    }
};

class FalhaNaEscritaConhecimento : public ::testing::Test {
protected:
    struct Instalacao : CteInstall {
        Instalacao() : pastas(MdfeXmlInstall::PastasDoMonitor(programa())) { Var.PastaAcbrCte = monitor(); }
        standin::PastasUniNfe pastas;
    };
    FalhaNaEscritaConhecimento()
    {
        janelas::Reinicia();
        relogio.SetFastTimers(true);
        Var.SerieDocumento = "1";
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        eventos = standin::RegistraEventosCte(*monitor);
        consultas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
    }
    ~FalhaNaEscritaConhecimento() override
    {
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
        Var.RetornoBusca2 = QVariant();
        janelas::Reinicia();
    }
    void Autoriza(const QString& numero)
    {
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
        inst.conhecimento("1", numero, "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        const QString copia = inst.autorizado(QDate(2026, 5, 12), chave);
        ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", numero, chave, copia));
        Var.RetornoBusca2 = copia;
        Var.NumeroDocumento = numero;
    }
    void Consulta()
    {
        Var.RetornoBusca2 = chave;
        frmCTE_ConsultaSIT w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
    }
    QByteArray Pedido(bool carta) const
    {
        mdfe::CabecalhoEvento c;
        c.chave = chave;
        c.tpAmb = Var.Ambiente;
        c.dhEvento = mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao);
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        c.cOrgao = emp.cdUF;
        c.cnpj = emp.cpf;
        if (!carta)
            return cte::PedidoCancelamento(c, "135260000054321", "Tomador errado no conhecimento");
        cte::ItemCarta item;
        item.idgrupo = "ide";
        item.idtag = "natOp";
        item.texto = "PRESTACAO DE SERVICO DE TRANSPORTE";
        return cte::PedidoCarta(c, 1, {item});
    }
    QString Erro(bool carta) const
    {
        return inst.pastas.retorno + (carta ? cte::ArquivoErroCarta(chave, 1) : mdfe::ArquivoErroEvento(chave));
    }
    QString NomePedido(bool carta) const
    {
        return carta ? cte::ArquivoPedidoCarta(chave, 1) : mdfe::ArquivoPedidoCancelamento(chave);
    }

    Instalacao inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventosCte> eventos;
    std::shared_ptr<standin::RespostasEventos> consultas;
    QString chave;
};

TEST_F(FalhaNaEscritaManifesto, UmRelatorioRecemChegadoFicaQuandoAEscritaFalha)
{
    int numero = 40;
    for (const QString& tipo : {transporte::kPedidoEncerramento, transporte::kPedidoCancelamento}) {
        for (const Parada p : kParadas) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << int(p));
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            const mdfe::Acao acao = tipo == transporte::kPedidoEncerramento ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar;
            FalhaComRelatorioFresco(
                *monitor, inst.pastas.retorno + mdfe::ArquivoErroEvento(chave),
                [&](const std::function<bool()>& escreve) {
                    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", n, acao, transporte::EntregaDe(chave, tipo),
                                                         escreve)
                                    .permitida);
                },
                [&] { Consulta(); }, [&] { mdfe::DescartaRespostaAnterior(*inst.banco(), chave, tipo); },
                [&] { return transporte::EntregaPendente(*inst.banco(), chave, tipo); },
                Escritor(fs::Join(Var.PastaEnvio, NomePedido(tipo, chave)), Pedido(tipo), p), p);
        }
    }
}

TEST_F(FalhaNaEscritaConhecimento, UmRelatorioRecemChegadoFicaQuandoAEscritaFalha)
{
    int numero = 40;
    for (const bool carta : {false, true}) {
        for (const Parada p : kParadas) {
            SCOPED_TRACE(testing::Message() << (carta ? "carta" : "cancelamento") << " " << int(p));
            const QString n = QString::number(++numero);
            Autoriza(n);
            const QString tipo = carta ? transporte::kPedidoCarta : transporte::kPedidoCancelamento;
            FalhaComRelatorioFresco(
                *monitor, Erro(carta),
                [&](const std::function<bool()>& escreve) {
                    ASSERT_TRUE(cte::EntregaSePermitida("1", n, carta ? cte::Acao::Corrigir : cte::Acao::Cancelar,
                                                        transporte::EntregaDe(chave, tipo, carta ? 1 : 0), escreve)
                                    .permitida);
                },
                [&] { Consulta(); }, [&] { cte::DescartaRespostaAnterior(*inst.cte(), chave, tipo); },
                [&] { return transporte::EntregaPendente(*inst.cte(), chave, tipo); },
                Escritor(fs::Join(Var.PastaEnvio, NomePedido(carta)), Pedido(carta), p), p);
        }
    }
}

// The refusal when a charged answer cannot be removed, on the manifest's and the CT-e's roads.
TEST_F(FalhaNaEscritaManifesto, UmaRespostaCobradaQueNaoSaiRecusaAEntrega)
{
    int numero = 50;
    for (const QString& tipo : {transporte::kPedidoEncerramento, transporte::kPedidoCancelamento}) {
        SCOPED_TRACE(tipo.toStdString());
        const QString n = QString::number(++numero);
        chave = inst.manifesto(n);
        inst.autorizaManifesto(n, chave);
        Var.NumeroDocumento = n;
        const mdfe::Acao acao = tipo == transporte::kPedidoEncerramento ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar;
        RespostaCobradaInapagavel(
            *monitor, inst.pastas.retorno + mdfe::ArquivoErroEvento(chave), fs::Join(Var.PastaEnvio, NomePedido(tipo, chave)),
            [&](const std::function<bool()>& escreve) {
                return mdfe::EntregaSePermitida(inst.banco(), "1", n, acao, transporte::EntregaDe(chave, tipo), escreve);
            },
            [&] { Consulta(); }, [&] { return transporte::EntregaPendente(*inst.banco(), chave, tipo); });
    }
}

TEST_F(FalhaNaEscritaConhecimento, UmaRespostaCobradaQueNaoSaiRecusaAEntrega)
{
    int numero = 50;
    for (const bool carta : {false, true}) {
        SCOPED_TRACE(carta ? "carta" : "cancelamento");
        const QString n = QString::number(++numero);
        Autoriza(n);
        const QString tipo = carta ? transporte::kPedidoCarta : transporte::kPedidoCancelamento;
        RespostaCobradaInapagavel(
            *monitor, Erro(carta), fs::Join(Var.PastaEnvio, NomePedido(carta)),
            [&](const std::function<bool()>& escreve) {
                return cte::EntregaSePermitida("1", n, carta ? cte::Acao::Corrigir : cte::Acao::Cancelar,
                                               transporte::EntregaDe(chave, tipo, carta ? 1 : 0), escreve);
            },
            [&] { Consulta(); }, [&] { return transporte::EntregaPendente(*inst.cte(), chave, tipo); });
    }
}

}  // namespace falha_na_escrita
