// The list window's actions on a CT-e's authorised files: the XML recovery through the signing
// monitor, the export of the XML and the DACTE PDF, their e-mail, and the month's package for
// the accountant.
#include "transport/frmCTE.h"

#include "maintenance/frmcompactapasta.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/cte_resposta.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/mdfe_xml.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>

namespace {

// The DACTE PDF asked of the printing monitor through the owner. False (the clerk told why) when
// the command cannot go.
bool CteCopiaPedePdf(const QString& xml, const QString& chave)
{
    const QString erro = cte::PedeDactePdf(xml, chave);
    if (erro.isEmpty())
        return true;
    dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
    return false;
}

// The clerk may stop waiting for the monitor's PDF every 30 seconds.
bool CteCopiaAguardaPdf()
{
    return dlg::MsgBox(QStringLiteral("O PDF do DACTE ainda não foi gerado. Deseja Aguardar?"),
                       dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) == dlg::vbYes;
}

}  // namespace

void frmCTE::Command5_Click()
{
    if (linha() < 0 || !Command5->isEnabled())
        return;
    const QString chave = campo(QStringLiteral("Chave"));
    // A cancelled CT-e has nothing left to recover.
    if (!transporte::Permitido([&] {
            return cte::PermiteConhecimento(*cte::BancoCte(), campo(QStringLiteral("serie")),
                                            campo(QStringLiteral("ctenr")), cte::Acao::Reenviar);
        }))
        return;
    Var.SerieDocumento = campo(QStringLiteral("serie"));
    Var.NumeroDocumento = campo(QStringLiteral("ctenr"));
    Var.ModoGeracaoXml = QStringLiteral("R");
    Var.ProcessoConcluido = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmCTE_GeraXML"));
    const QString nome = chave + QStringLiteral("-cte.xml");
    const QString validado = fs::Join(fs::Join(Var.PastaValidar, QStringLiteral("validado")), nome);
    while (!fs::FileExists(validado)) {
        if (dlg::MsgBox(QStringLiteral("Falha! Deseja tenta novamente?"),
                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
            return;
    }
    if (transporte::PoeRecuperacaoEmProcessamento(nome).isEmpty()) {
        dlg::MsgBox(QStringLiteral("Não foi possível mover ") + validado, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    const QString serie = Var.SerieDocumento;
    const QString numero = Var.NumeroDocumento;
    Command4_Click();
    Var.RetornoBusca2 = QString();
    bool autorizado = false;
    try {
        autorizado = cte::RegistraAutorizacao(*cte::BancoCte(), serie, numero, chave,
                                              fs::Resolve(XmlAutorizadoLinha));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    if (autorizado)
        Atualiza(serie, numero);
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

void frmCTE::Command6_Click()
{
    if (linha() < 0 || !Command6->isEnabled())
        return;
    const QString chave = campo(QStringLiteral("Chave"));
    if (!CteCopiaPedePdf(XmlAutorizadoLinha, chave))
        return;
    const QString n = dlg::GetSaveFileName(
        QStringLiteral("Informe onde salvar"),
        cte::NomeExportacao(campo(QStringLiteral("serie")), campo(QStringLiteral("ctenr"))));
    if (n.isEmpty())
        return;
    const QString xml = n + QStringLiteral(".xml");
    if (fs::FileExists(xml)) {
        if (dlg::MsgBox(QStringLiteral("Já existe um arquivo com esse mesmo nome no caminho informado! Deseja prosseguir?"),
                        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
            return;
        fs::DeleteFile(fs::Resolve(xml));
    }
    // An export killed midway into this folder (a pen drive) left its temporaries there: this
    // machine's dead runs' go with this one.
    fs::RemoveLeftovers(fs::Resolve(QFileInfo(xml).path()));
    if (!nfe::CopiaArquivado(XmlAutorizadoLinha, xml)) {
        dlg::MsgBox(QStringLiteral("Não foi possível gravar ") + xml, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (!cte::CopiaDactePdf(chave, n + QStringLiteral(".pdf"), CteCopiaAguardaPdf)) {
        dlg::MsgBox(QStringLiteral("O XML foi exportado, mas o PDF do DACTE não foi gerado pelo monitor!"),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    dlg::MsgBox(QStringLiteral("CT-e exportado com sucesso!"), dlg::vbInformation, dlg::kAtencao);
}

void frmCTE::Command7_Click()
{
    if (linha() < 0 || !Command7->isEnabled())
        return;
    const QString chave = campo(QStringLiteral("Chave"));
    if (!CteCopiaPedePdf(XmlAutorizadoLinha, chave))
        return;
    const QString pdf = cte::PdfDacte(chave);
    const QString numero = campo(QStringLiteral("ctenr"));
    // The e-mail window sends nothing while an attachment is missing: the PDF has to be there
    // by the time the clerk sends.
    email::EntregaAnexos({fs::Resolve(XmlAutorizadoLinha), pdf}, QStringLiteral("*-cte.pdf"),
                         QStringLiteral("CTe N ") + numero,
                         QStringLiteral("Notificacao de emissao de CTe.\r\nSerie: ") + campo(QStringLiteral("serie")) +
                             QStringLiteral(" No: ") + numero,
                         [](const QString& padrao) { return nfe::NomesParaMostrar(cte::PastaPdfDacte(), padrao); },
                         false);
}

void frmCTE::Form_Unload(bool& cancel)
{
    cancel = enviandoMovimento_;
}

void frmCTE::Command8_Click()
{
    // The gathering lets the window answer: a click that reaches it meanwhile starts nothing.
    if (enviandoMovimento_)
        return;
    enviandoMovimento_ = true;
    Command8->setEnabled(false);
    const auto fimDoEnvio = qScopeGuard([this] {
        enviandoMovimento_ = false;
        Command8->setEnabled(true);
    });
    const auto m = dlg::InputBoxEx(QStringLiteral("INFORME A COMPETÊNCIA:"), QStringLiteral("ENVIA MOVIMENTAÇÃO"),
                                   cte::CompetenciaAnterior(clk::Date()));
    if (!m)
        return;
    // The month names a folder: only a plain name of one is taken.
    QString pastaMes = fs::Join(Var.PastaAutorizados, *m);
    if (m->isEmpty() || m->contains(u'/') || m->contains(u'\\') || m->contains(QLatin1String("..")) ||
        !fs::FolderExists(pastaMes))
        pastaMes.clear();
    // A month of CT-e takes seconds to gather.
    auto reunindo = std::make_unique<modaddzip::Reunindo>(lblprogresso);
    const auto fim = [this] { lblprogresso->setVisible(false); };
    // A monitor may answer and file no copy: the owner says what the month holds authorised.
    QList<pacote::Autorizado> autorizados;
    if (const auto mes = pacote::MesDoPacote(*m)) {
        try {
            autorizados = cte::AutorizadosDoMes(*cte::BancoCte(), *mes);
        } catch (const db::DbError& e) {
            fim();
            fiscal::MostraErro(e);
            return;
        }
    }
    if (pastaMes.isEmpty() && autorizados.isEmpty()) {
        fim();
        dlg::MsgBox(QStringLiteral("Sem Movimento!"), dlg::vbInformation, dlg::kAtencao);
        return;
    }
    const cte::Movimento movimento = cte::ReuneMovimento(pastaMes, autorizados);
    reunindo.reset();
    if (!movimento.copiados) {
        fim();
        dlg::MsgBox(movimento.erro, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    const QString fora =
        pacote::AvisoDoPacote(QStringLiteral("CT-e"), m->trimmed(), movimento.fora, movimento.recusados,
                              movimento.alterados);
    if (movimento.copiados->isEmpty())
        fim();
    const bool segue = pacote::AvisaAntesDeEnviar(fora, movimento.copiados->isEmpty(), QStringLiteral("Sem Movimento!"),
                                                  dlg::vbInformation);
    fim();  // the packing window shows its own progress
    if (!segue)
        return;
    // The click's own folder: another copy of the program may be gathering its month meanwhile.
    pacote::AntesDeEmpacotar(movimento.pasta);
    frmcompactapasta zip(movimento.pasta, QStringLiteral("CTe"));
    dlg::ShowModal(&zip);
    if (!zip.Concluido() || !fs::FileExists(zip.Arquivo()))
        return;  // the packing window has told why
    email::EntregaAnexos({fs::Resolve(zip.Arquivo())}, QStringLiteral("CTe.zip"), QStringLiteral("CTe do Mês ") + *m,
                         QStringLiteral("Segue CTe do mês ") + *m, movimento.pasta, false);
}
