// The manager's own actions on the current invoice and on a month: reprint and print of the
// whole list, export of the DANFE PDF and XML, the accountant's package and the copy of the
// month's XML files to a drive or folder.
#include "reports/frmnfereimprime.h"

#include "maintenance/frmcompactapasta.h"
#include "nfe/danfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/frmenviaemailacbr.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

bool chaveNumerica(const QString& chave) { return !chave.trimmed().isEmpty() && vb::IsNumeric(chave); }

void semMovimento()
{
    dlg::MsgBox(QStringLiteral("Erro! Data base sem movimento!"), dlg::vbInformation, dlg::kAtencao);
}

// The month's authorised NF-e as their owner lists them; nullopt (the clerk told why) when the
// owner cannot be asked.
std::optional<QList<pacote::Autorizado>> autorizadasDoMes(const db::DatabasePtr& banco, const QString& mesAno)
{
    const auto mes = pacote::MesDoPacote(mesAno);
    if (!banco || !mes)
        return QList<pacote::Autorizado>{};
    try {
        return nfe::estado::AutorizadasDoMes(banco, *mes);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, dlg::kAtencao);
        return std::nullopt;
    }
}

// The command-file monitor's attachment folder, and the package's attachment in it.
QString PastaAnexos() { return acbr::Pasta() + QStringLiteral("anexos/"); }

// The files that could not be copied, for the message that reports them.
QString listaFalhas(const QStringList& falhas)
{
    QStringList nomes;
    for (const QString& f : falhas.mid(0, 10))
        nomes << fs::FromWindowsPath(f).section(u'/', -1);
    if (falhas.size() > 10)
        nomes << QStringLiteral("...");
    return nomes.join(QStringLiteral("\r\n"));
}

}  // namespace

// ---- A month's road running ------------------------------------------------------------------

// While the package or the copy runs, its progress shown and the window answering, the window is
// closed to every action and to its closing: a click meanwhile starts nothing, a close does not
// cut the run. What the clerk did meanwhile reaches the window before it opens again, so that a
// click held back during the run is not taken as a new one after it.
class frmnfereimprime::Rodando {
public:
    explicit Rodando(frmnfereimprime& w) : w_(w)
    {
        w_.executando_ = true;
        for (QWidget* c : std::initializer_list<QWidget*>{
                 w.txtSerie, w.txtNF, w.Command1, w.Command11, w.Command12, w.Command4, w.Command5, w.Command10,
                 w.Command3, w.Command2, w.Combo1, w.Command15, w.Command16, w.DBGrid1, w.File1, w.Command8,
                 w.Command9, w.Frame1}) {
            if (c->isEnabled()) {
                c->setEnabled(false);
                fechados_ << c;
            }
        }
    }
    ~Rodando()
    {
        QCoreApplication::processEvents();
        for (QWidget* c : fechados_)
            c->setEnabled(true);
        w_.executando_ = false;
    }
    Rodando(const Rodando&) = delete;
    Rodando& operator=(const Rodando&) = delete;

private:
    frmnfereimprime& w_;
    QList<QWidget*> fechados_;
};

void frmnfereimprime::Form_Unload(bool& cancel) { cancel = executando_; }

// ---- Reprint ---------------------------------------------------------------------------------

void frmnfereimprime::Command2_Click()
{
    if (DBGrid1->linhaAtual() < 0)
        return;
    const QString chave = Campo(QStringLiteral("Chave")).trimmed();
    if (!chaveNumerica(chave)) {
        dlg::MsgBox(QStringLiteral("DANFE não foi emitida por esse modulo! Não pode ser reimpressa aqui.!"),
                    dlg::vbInformation, dlg::kATENCAO);
        return;
    }
    Var.AnoMesNota = histnfe::AnoMesDe(Campo(QStringLiteral("dte")));
    const histnfe::ArquivosNota a = histnfe::ArquivosDaNota(Var.AnoMesNota, chave, Campo(QStringLiteral("idnf")));
    if (a.xml.isEmpty() || !fs::FileExists(a.xml)) {
        dlg::MsgBox(QStringLiteral("Erro! XML autorizado da NF-e não encontrado!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (Var.ImpressorDanfe == QLatin1String("0")) {
        if (!danfe::IniciaUniDanfe(histnfe::ArgsReimpressao(a)))
            dlg::MsgBox(QStringLiteral("Erro! Não foi possível iniciar o UniDANFE (") + danfe::ProgramaUniDanfe()
                            + QStringLiteral(")!"),
                        dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    reimprimePeloMonitor(a, chave);
}

void frmnfereimprime::reimprimePeloMonitor(const histnfe::ArquivosNota& a, const QString& chave)
{
    if (!danfe::ConfereMonitorPdf())
        return;
    // A cancelled NF-e is shown by its cancellation, never by the DANFE kept at issue.
    if (const auto cancelada = danfe::PdfDaCancelada(a.pasta, chave, dlg::vbExclamation)) {
        if (!cancelada->isEmpty())
            danfe::AbrePdfOuAvisa(*cancelada);
        return;
    }
    if (!fs::FileExists(a.pdf)) {
        switch (danfe::PedeEAguardaDanfePdf(a.xml, chave, dlg::vbExclamation)) {
        case danfe::PedidoPdf::Pronto: break;
        case danfe::PedidoPdf::Atrasado:
            dlg::MsgBox(QStringLiteral("Erro! Tente novamente!"), dlg::vbExclamation, dlg::kAtencao);
            return;
        case danfe::PedidoPdf::Falhou: return;
        }
        if (!danfe::GuardaDanfePdf(chave, a.pdf))
            return;
    }
    danfe::AbrePdfOuAvisa(a.pdf);
}

void frmnfereimprime::Command12_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a impressão de todas a NFs?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao)
        != dlg::vbYes)
        return;
    Refresh();
    for (int l = 0; l < DBGrid1->rowCount(); ++l) {
        const QString chave = CampoDaLinha(l, QStringLiteral("Chave")).trimmed();
        if (!chaveNumerica(chave))
            continue;
        Var.AnoMesNota = histnfe::AnoMesDe(CampoDaLinha(l, QStringLiteral("dte")));
        const histnfe::ArquivosNota a =
            histnfe::ArquivosDaNota(Var.AnoMesNota, chave, CampoDaLinha(l, QStringLiteral("idnf")));
        if (a.xml.isEmpty())
            continue;
        if (!danfe::IniciaUniDanfe(histnfe::ArgsImpressaoLote(a))) {
            dlg::MsgBox(QStringLiteral("Erro! Não foi possível iniciar o UniDANFE (") + danfe::ProgramaUniDanfe()
                            + QStringLiteral(")!"),
                        dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    }
}

// ---- Export ----------------------------------------------------------------------------------

void frmnfereimprime::Command5_Click()
{
    if (DBGrid1->linhaAtual() < 0)
        return;
    QString xml;
    if (File1->count() > 0) {
        if (File1->currentRow() < 0)
            File1->setCurrentRow(0);
        xml = fs::Join(fs::Resolve(pastaMostrada_), File1->currentItem()->text());
    }
    danfe::ExportaDanfe(xml, Campo(QStringLiteral("Chave")).trimmed(), Campo(QStringLiteral("serie")),
                        Campo(QStringLiteral("nfnr")));
}

// ---- The month -------------------------------------------------------------------------------

std::optional<QString> frmnfereimprime::perguntaMes(const QString& padrao)
{
    const auto r = dlg::InputBoxEx(QStringLiteral("Informe o mês/ano:\rExemplo Janeiro de 2010 digite assim 012010"),
                                   QStringLiteral("Envio de XML ao contador"), padrao);
    if (!r)
        return std::nullopt;
    const QString mes = r->trimmed();
    if (!histnfe::MesAnoValido(mes)) {
        dlg::MsgBox(QStringLiteral("Erro! Mês/ano inválido! Exemplo Janeiro de 2010 digite assim 012010"),
                    dlg::vbExclamation, dlg::kAtencao);
        return std::nullopt;
    }
    return mes;
}

// ---- The accountant's package ----------------------------------------------------------------

void frmnfereimprime::Command9_Click()
{
    if (executando_)
        return;
    const Rodando rodando(*this);
    QString padrao;
    if (Var.MesAnoEnvioXml == QLatin1String("S")) {
        Var.MesAnoEnvioXml.clear();
        padrao = histnfe::MesAnterior(clk::Date());
    }
    const auto mes = perguntaMes(padrao);
    if (!mes)
        return;
    MesAnoPacote = *mes;
    // A monitor may answer and file no copy: the owner says what the month holds authorised.
    auto lendo = std::make_unique<modaddzip::Reunindo>(lblmsg);
    const auto autorizadas = autorizadasDoMes(db_, MesAnoPacote);
    lendo.reset();
    lblmsg->setVisible(false);
    if (!autorizadas)
        return;
    const QString pastaMes =
        fs::FolderExists(nfe::PastaMesAutorizados(MesAnoPacote)) ? nfe::PastaMesAutorizados(MesAnoPacote) : QString();
    if (pastaMes.isEmpty() && autorizadas->isEmpty()) {
        semMovimento();
        return;
    }
    const auto tipo = dlg::InputBoxEx(QStringLiteral("Filtro por tipo de nota.\r1 Somente para notas de saída\r0 Somente "
                                                     "para notas de enttrada\r2 todas"),
                                      QStringLiteral("Envio de xml"), QStringLiteral("2"));
    if (!tipo)
        return;
    const QString t = tipo->trimmed();
    if (t != QLatin1String("0") && t != QLatin1String("1") && t != QLatin1String("2")) {
        dlg::MsgBox(QStringLiteral("Tipo inválido!"), dlg::vbInformation, dlg::kATENCAO);
        return;
    }
    auto reunindo = std::make_unique<modaddzip::Reunindo>(lblmsg);
    auto fim = [this] { lblmsg->setVisible(false); };

    const histnfe::PacoteDoMes p = histnfe::ReunePacoteDoMes(pastaMes, t, *autorizadas);
    reunindo.reset();
    if (!p.preparado) {
        fim();
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível preparar a pasta ") + histnfe::PastaPacotes(),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    const histnfe::Resultado& r = p.resultado;
    const QString fora = pacote::AvisoDoPacote(QStringLiteral("NF-e"), MesAnoPacote, p.fora, r.recusados, r.alterados);
    if (!r.falhas.isEmpty()) {
        fim();
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível copiar %1 arquivo(s) XML do mês:\r\n").arg(r.falhas.size())
                        + listaFalhas(r.falhas),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (r.copiados.isEmpty())
        fim();
    if (!pacote::AvisaAntesDeEnviar(fora, r.copiados.isEmpty(),
                                    QStringLiteral("Nenhum arquivo XML do mês ") + MesAnoPacote
                                        + QStringLiteral(" para o filtro informado! Nada foi enviado."),
                                    dlg::vbInformation,
                                    QStringLiteral("Nenhum XML autorizado arquivado no mês para o filtro informado! Nada "
                                                   "foi enviado.")))
        return;
    // The click's own folder: another copy of the program may be gathering its month meanwhile.
    pacote::AntesDeEmpacotar(p.pasta);
    frmcompactapasta zip(p.pasta, QStringLiteral("NFe"));
    dlg::ShowModal(&zip);
    fim();
    if (!zip.Concluido())
        return;  // the zip window has said why
    enviaPacote(zip.Arquivo());
}

void frmnfereimprime::enviaPacote(const QString& zip)
{
    const QString pasta = fs::Folder(QFileInfo(zip).path());
    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        // The e-mail window takes the kind of mail when it loads; the archive goes into the
        // monitor's attachment folder only once "Enviar" has the monitor's mail channel.
        Var.DocValido = MesAnoPacote;
        frmEnviaEmailACBR w;
        w.Load();
        w.AnexaCopia(zip, fs::Resolve(PastaAnexos() + QStringLiteral("nfe.zip")),
                     QStringLiteral("Erro! Não foi possível copiar o arquivo compactado para ") + PastaAnexos());
        dlg::ShowModal(&w);
        return;
    }
    // The accountant's address is typed there: the last customer's is not offered.
    email::EntregaAnexos({zip}, QStringLiteral("NFe.zip"), QStringLiteral("NFe do Mês ") + MesAnoPacote,
                         QStringLiteral("Segue NFe do mês ") + MesAnoPacote, pasta, false);
}

// ---- Copy of the month to a drive ------------------------------------------------------------

void frmnfereimprime::Command8_Click()
{
    if (executando_)
        return;
    Var.ModoListaServico = 2;
    const auto mes = perguntaMes({});
    if (!mes)
        return;
    MesAnoPacote = *mes;
    std::optional<QList<pacote::Autorizado>> autorizadas;
    const QString pastaMes = nfe::PastaMesAutorizados(MesAnoPacote);
    bool semNada = false;
    {
        const Rodando rodando(*this);
        {
            // The outcomes the monitor answered meanwhile are recorded first: one step each.
            const modaddzip::Reunindo lendo(lblmsg);
            autorizadas = autorizadasDoMes(db_, MesAnoPacote);
            semNada = autorizadas && !fs::FolderExists(pastaMes) && autorizadas->isEmpty();
            if (autorizadas && !semNada) {
                pastaMostrada_ = pastaMes;
                mostraPasta();
                File1->setPattern(QStringLiteral("*.xml"));
                File1->Refresh();
            }
        }
        lblmsg->setVisible(false);
    }
    if (!autorizadas)
        return;
    if (semNada) {
        semMovimento();
        return;
    }
    pastaCopia_ = pastaMes;
    autorizadasCopia_ = *autorizadas;
    if (Dir1->Path().isEmpty()) {
        Drive1->setDrive(QDir::homePath());
        Dir1->setPath(QDir::homePath());
    }
    Frame1->raise();
    Frame1->setVisible(true);
}

void frmnfereimprime::Command6_Click()
{
    if (executando_ || Var.ModoListaServico.toInt() != 2 || pastaCopia_.isEmpty())
        return;
    const QString destino = Dir1->Path();
    if (destino.isEmpty() || !fs::FolderExists(destino)) {
        dlg::MsgBox(QStringLiteral("Erro! Informe a pasta de destino!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    histnfe::PacoteDoMes p;
    {
        const Rodando rodando(*this);
        {
            // A month is tens of thousands of files and the drive's flush after them: the line
            // counts the files (and the flush's wait) a few times a second.
            const modaddzip::Reunindo copiando(lblmsg, QStringLiteral("Aguarde...copiando os arquivos do mês..."));
            p = histnfe::CopiaMesPara(fs::FolderExists(pastaCopia_) ? pastaCopia_ : QString(), destino,
                                      autorizadasCopia_);
            File2->Refresh();
        }
        lblmsg->setVisible(false);
    }
    const histnfe::Resultado& r = p.resultado;
    const QString fora = pacote::AvisoDoPacote(QStringLiteral("NF-e"), MesAnoPacote, p.fora, r.recusados, r.alterados);
    if (!r.falhas.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! %1 arquivo(s) copiado(s), %2 não copiado(s) para %3:\r\n")
                            .arg(r.copiados.size())
                            .arg(r.falhas.size())
                            .arg(destino)
                        + listaFalhas(r.falhas),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (!pacote::AvisaAntesDeEnviar(fora, r.copiados.isEmpty(),
                                    QStringLiteral("Nenhum XML autorizado ou de cancelamento no mês ") + MesAnoPacote
                                        + QStringLiteral("! Nada foi copiado."),
                                    dlg::vbInformation,
                                    QStringLiteral("Nenhum XML autorizado arquivado no mês! Nada foi copiado.")))
        return;
    dlg::MsgBox(QStringLiteral("Processo completado com sucesso!\r\n%1 arquivo(s) copiado(s).").arg(r.copiados.size()),
                dlg::vbInformation, QStringLiteral("Tarvonel Diduzezuvuv"));
}

void frmnfereimprime::Command7_Click() { Frame1->setVisible(false); }

void frmnfereimprime::Drive1_Change() { Dir1->setPath(Drive1->Drive()); }

void frmnfereimprime::Dir1_Change()
{
    File2->setPath(Dir1->Path());
    File2->Refresh();
}
