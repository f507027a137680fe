// "IMPRIMIR" of the emission monitor: the authorised state recorded once more, the companion
// file, and the DANFE through the DANFE printer (with a PDF copy saved first) or through the
// command-file monitor.
#include "nfe/danfe.h"
#include "nfe/acoes_nfe.h"
#include "nfe/danfe_interno.h"
#include "nfe/danfe_monitor.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/frmgerapdf.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThread>

namespace danfe::interno {

bool Passo(const std::function<bool()>& op, const QString& descricao, int icone)
{
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        if (op())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    dlg::MsgBox(QStringLiteral("70 Permissão negada: ") + descricao, icone, kAtencao);
    return false;
}

QString XmlSelecionado(frmnfe& w)
{
    if (w.File1->count() == 0)
        w.File1->Refresh();
    if (w.File1->count() == 0)
        return {};
    if (w.File1->currentRow() < 0)
        w.File1->setCurrentRow(0);
    return fs::Join(fs::Resolve(w.PastaMostrada()), w.File1->currentItem()->text());
}

QString PdfAoLado(frmnfe& w)
{
    return fs::Resolve(fs::Join(fs::Resolve(w.PastaMostrada()), w.txtchave->text() + QStringLiteral("-nfe.pdf")));
}

QString Minuto() { return clk::Now().toString(QStringLiteral("yyyyMMddHHmm")); }

std::optional<acbr::Pedido> PedeDanfePdf(const QString& xml, int iconeEnvio)
{
    return PedePdf(ComandoDanfePdf(xml), xml, iconeEnvio);
}

std::optional<acbr::Pedido> PedePdf(const std::optional<QString>& comando, const QString& xml, int iconeEnvio)
{
    if (!comando) {
        dlg::MsgBox(QStringLiteral("Erro! Caminho inválido para o gerador do PDF:\r\n") + xml, dlg::vbExclamation,
                    kAtencao);
        return std::nullopt;
    }
    QString erro;
    auto pedido = EnviaComando(*comando, &erro);
    if (!pedido)
        dlg::MsgBox(QStringLiteral("70 ") + erro, iconeEnvio, kAtencao);
    return pedido;
}

}  // namespace danfe::interno

namespace danfe {

bool ConfereMonitorPdf()
{
    if (acbr::Instalado())
        return true;
    dlg::MsgBox(interno::kNaoInstalado, dlg::vbExclamation, dlg::kAtencao);
    return false;
}

bool GuardaDanfePdf(const QString& chave, const QString& destino)
{
    const QString gerado = PdfDanfeMonitor(chave);
    return interno::Passo([&] { return fs::MoveFile(gerado, destino); }, gerado, dlg::vbExclamation);
}

QString ArquivoCancelamentoNfe(const QString& pastaMes, const QString& chave)
{
    if (!nfe::ChaveValida(chave))
        return {};
    const QStringList nomes = {chave + QStringLiteral("_110111_01-procEventoNFe.xml"),
                               chave + QStringLiteral("-procCancNFe.xml")};
    if (!pastaMes.isEmpty())
        for (const QString& nome : nomes)
            if (fs::FileExists(pastaMes + nome))
                return fs::Resolve(pastaMes + nome);
    // The monitor files the cancellation under the month it was sent, which may be after the
    // NF-e's: the months from the key's (the emission's) on.
    for (const QString& nome : nomes)
        if (const auto arquivo = nfe::ProcuraEventoArquivado(chave, nome, {}))
            return *arquivo;
    return {};
}

bool NfeCancelada(const QString& pastaMes, const QString& chave)
{
    return !ArquivoCancelamentoNfe(pastaMes, chave).isEmpty();
}

std::optional<QString> PdfDaCancelada(const QString& pastaMes, const QString& chave, int iconeEnvio)
{
    const QString evento = ArquivoCancelamentoNfe(pastaMes, chave);
    if (evento.isEmpty())
        return std::nullopt;
    const QString guardado = fs::Resolve(pastaMes + chave + QStringLiteral("_110111_01-procEventoNfe.pdf"));
    if (fs::FileExists(guardado))
        return guardado;
    const QString nota = fs::Resolve(pastaMes + chave + QStringLiteral("-procNFe.xml"));
    const QString pdf = PdfEventoMonitor(QStringLiteral("110111"), chave, QStringLiteral("01"));
    switch (PedeEAguardaPdf(ComandoEventoPdf(evento, nota, true), evento, pdf, iconeEnvio)) {
    case PedidoPdf::Pronto: break;
    case PedidoPdf::Atrasado:
        dlg::MsgBox(QStringLiteral("Erro! Tente novamente!"), dlg::vbExclamation, dlg::kAtencao);
        return QString();
    case PedidoPdf::Falhou: return QString();
    }
    const QString gerado = PdfEventoMonitor(QStringLiteral("110111"), chave, QStringLiteral("01"));
    if (!interno::Passo([&] { return fs::MoveFile(gerado, guardado); }, gerado, dlg::vbExclamation))
        return QString();
    return guardado;
}

PedidoPdf PedeEAguardaDanfePdf(const QString& xml, const QString& chave, int iconeEnvio)
{
    return PedeEAguardaPdf(ComandoDanfePdf(xml), xml, PdfDanfeMonitor(chave), iconeEnvio);
}

PedidoPdf PedeEAguardaPdf(const std::optional<QString>& comando, const QString& xml, const QString& pdf,
                          int iconeEnvio)
{
    if (!ConfereMonitorPdf())
        return PedidoPdf::Falhou;
    auto pedido = interno::PedePdf(comando, xml, iconeEnvio);
    if (!pedido)
        return PedidoPdf::Falhou;
    if (AguardaAteVirarMinuto([&] { return acbr::PdfCompleto(pdf); }))
        return PedidoPdf::Pronto;
    pedido->Desiste();
    return PedidoPdf::Atrasado;
}

}  // namespace danfe

namespace danfe {

using namespace interno;

namespace {

// The invoice recorded authorised from the archive the watch found, as the archive's protocol
// says (the owner reads it). False when the invoice or its numbering row is missing; *recusa
// says why the archive proves no authorisation to print, or why the invoice, settled otherwise
// meanwhile (cancelled on another workstation), is not printed.
bool registraAutorizada(frmnfe& w, const nfe::JanelaNota& j, QString* recusa)
{
    const QString numero = j.aberta ? j.txtnfnr : w.txtNF->text();
    const QString serie = j.aberta ? j.txtSerie : w.txtSerie->text();
    const QString arquivo =
        w.File1->currentItem() ? fs::Folder(w.PastaMostrada()) + w.File1->currentItem()->text() : QString();
    std::optional<nfe::estado::Cliente> cliente;
    if (j.aberta)
        cliente = nfe::estado::Cliente{j.txtCdCli, j.txtNmCli};
    const auto r = nfe::estado::RegistraProtocolo(db::OpenDatabase(settings::CaminhoDados()), serie, numero, arquivo,
                                                  cliente);
    if (!r.aviso.isEmpty())
        nfe::AvisaDesfechosTardios(db::OpenDatabase(settings::CaminhoDados()));
    if (!r.notaEncontrada)
        return false;
    if (!r.recusa.isEmpty())
        *recusa = QStringLiteral("Erro! O arquivo %1 não comprova a autorização da NF-e: %2\r\nO DANFE não será "
                                 "impresso. Consulte a situação da NF-e (CONSULTAR NFe).")
                      .arg(arquivo, r.recusa);
    else if (r.estado != nfe::estado::Estado::Autorizada)
        *recusa = nfe::estado::Permite(r.estado, nfe::estado::Acao::Imprimir).recusa;
    return !r.gravado || r.controleEncontrado;
}

}  // namespace

bool RegistraAutorizacaoListada(frmnfe& w)
{
    const nfe::JanelaNota j = nfe::LeJanelaNota();
    if (w.File1->count() == 0)
        w.File1->Refresh();
    w.File1->setCurrentRow(0);
    Var.NfeProcessada = QStringLiteral("S");
    bool achou = false;
    QString recusa;
    for (int tentativa = 0;; ++tentativa) {
        try {
            achou = registraAutorizada(w, j, &recusa);
            break;
        } catch (const db::DbError& e) {
            if (e.kind() == db::ErrorKind::Locked && tentativa < 20) {
                QThread::msleep(50);
                continue;
            }
            dlg::MsgBox(QStringLiteral("3260 ") + e.message(), dlg::vbInformation, kAtencao);
            return false;
        }
    }
    if (!recusa.isEmpty()) {
        // Told once: the watch passes the file over until the monitor writes it again.
        w.RecusaArquivoListado();
        dlg::MsgBox(recusa, dlg::vbCritical, kAtencao);
        return false;
    }
    if (!achou)
        dlg::MsgBox(QStringLiteral("Erro! A NFe foi autorizada e a impressão será gerada. Porém depois de imprimir "
                                   "sera necessário ir nas pendencias e confirmar o processamento!"),
                    dlg::vbExclamation, kAtencao);
    return true;
}

void ImprimeDanfe(frmnfe& w)
{
    QPointer<frmnfe> janela(&w);
    FerramentasMonitor& f = Ferramentas(w);
    // Coming back to the window must not start the follow-up again.
    w.IniciaAoAtivar = QStringLiteral("N");
    const nfe::JanelaNota j = nfe::LeJanelaNota();
    const QString chaveNota = j.aberta ? j.txtchave : w.txtchave->text();

    QString companheiro;
    if (Var.ModoEmissao == QLatin1String("1")) {
        if (!RegistraAutorizacaoListada(w))
            return;
        if (!Passo([&] { return nfe::RetiraValidadoAutorizado(chaveNota); }, nfe::ArquivoValidado(chaveNota),
                   dlg::vbInformation))
            return;
        companheiro = ArquivoCompanheiro(Var.AnoMesNota, chaveNota);
        if (!Passo([&] { return GravaCompanheiro(companheiro, Var.LogotipoDanfe); }, companheiro, dlg::vbInformation))
            return;
    }

    if (Var.ImpressorDanfe == QLatin1String("0")) {
        for (int i = 0; i < w.File1->count(); ++i)
            w.File1->setCurrentRow(i);
        const QString xml = XmlSelecionado(w);
        f.Label7->setText(QStringLiteral("AGUARDE... SALVANDO PDF DA NF-e"));
        f.MostraAguarde();
        if (!janela)
            return;
        if (!w.PastaPdf.isEmpty() && fs::FolderExists(w.PastaPdf)) {
            ImprimeDanfePdfAcbr(w, QStringLiteral("pdf"));
            if (!janela)
                return;
            const QString copia = CopiaSalva(w.PastaPdf, w.txtNF->text(), j.txtNmCli);
            const QString anotado = Minuto();
            acbr::Espera([&] { return fs::FileExists(copia); },
                         [&] {
                             // Asked again at once while the copy is still missing: the minute
                             // noted at the start is kept.
                             if (Minuto() == anotado)
                                 return true;
                             if (dlg::MsgBox(QStringLiteral("--- FALHA AO SALVA PDF DA NF-e NA PASTA PADRÃO! "
                                                            "TENTAR NOVAMENTE?"),
                                             dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("ATENÇÃO"))
                                 != dlg::vbYes)
                                 return false;
                             if (!janela)
                                 return false;
                             ImprimeDanfePdfAcbr(w, QStringLiteral("pdf"));
                             return true;
                         },
                         nullptr, {}, 1, 1);
            if (!janela)
                return;
        }
        f.EscondeAguarde();
        if (!IniciaUniDanfe(ArgsDanfe(xml, companheiro)))
            dlg::MsgBox(QStringLiteral("Erro! Não foi possível iniciar o UniDANFE (") + ProgramaUniDanfe()
                            + QStringLiteral(")!"),
                        dlg::vbExclamation, kAtencao);
        f.Label7->setText(QStringLiteral("AGUARDE... ANEXANDO NF-e AO EMAIL!"));
    } else {
        ImprimeDanfePdfAcbr(w, QStringLiteral("print"));
    }
    Var.EmitirNfe = QStringLiteral("N");
}

void ImprimeDanfePdfAcbr(frmnfe& w, const QString& modo)
{
    if (!ConfereMonitorPdf())
        return;
    const QString xml = XmlSelecionado(w);
    if (xml.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! XML autorizado da NF-e não encontrado!"), dlg::vbExclamation, kAtencao);
        return;
    }
    const QString chave = w.txtchave->text();
    const QString pdf = PdfAoLado(w);
    if (!fs::FileExists(pdf)) {
        auto pedido = PedeDanfePdf(xml, dlg::vbInformation);
        if (!pedido)
            return;
        if (!pedido->AguardaRespostaAteVirarMinuto([] { return false; })) {
            dlg::MsgBox(QStringLiteral("Erro! Problemas ao montar o DANFE! Tente novamente!"), dlg::vbCritical,
                        kAtencao);
            return;
        }
        QString erro;
        const auto linhas = pedido->LeResposta(&erro);
        if (!linhas) {
            dlg::MsgBox(QStringLiteral("70 Permissão negada: ") + erro, dlg::vbInformation, kAtencao);
            return;
        }
        bool feito = false;
        for (const QString& linha : *linhas) {
            QString gerado;
            if (!email::LinhaPdfDaNota(linha, chave, Var.CnpjEmitente, &gerado) || !fs::FileExists(gerado))
                continue;
            if (!Passo([&] { return fs::MoveFile(gerado, pdf); }, gerado, dlg::vbInformation))
                return;
            if (!AguardaAteVirarMinuto([&] { return fs::FileExists(pdf); })) {
                dlg::MsgBox(QStringLiteral("Erro! Problemas ao monta o DANFE! Tente novamente!"), dlg::vbCritical,
                            kAtencao);
                return;
            }
            feito = true;
            break;
        }
        if (!feito) {
            dlg::MsgBox(QStringLiteral("Erro ao montar o DANFE dm PDF! Clique no botão IMPRIMIR novamente!"),
                        dlg::vbExclamation, kAtencao);
            return;
        }
    }
    if (!w.PastaPdf.isEmpty() && fs::FolderExists(w.PastaPdf)) {
        const nfe::JanelaNota j = nfe::LeJanelaNota();
        const QString copia = CopiaSalva(w.PastaPdf, w.txtNF->text(), j.txtNmCli);
        if (!Passo([&] { return fs::CopyFile(pdf, copia, true); }, copia, dlg::vbInformation))
            return;
    }
    if (modo == QLatin1String("print"))
        AbrePdfOuAvisa(pdf);
}

}  // namespace danfe
