#include "nfe/danfe.h"

#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/frmconfig.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace danfe {

namespace {

// A program named on the first line of a settings file of the program folder.
QString programaConfigurado(const QString& arquivo, const QString& padrao)
{
    if (Var.PastaPrograma.isEmpty())
        return padrao;
    const auto linha = settings::FirstLine(Var.PastaPrograma, arquivo);
    if (!linha || linha->trimmed().isEmpty())
        return padrao;
    return fs::Resolve(fs::FromWindowsPath(linha->trimmed()));
}

QString escapaXml(QString v)
{
    v.replace(u'&', QStringLiteral("&amp;"));
    v.replace(u'<', QStringLiteral("&lt;"));
    v.replace(u'>', QStringLiteral("&gt;"));
    return v;
}

}  // namespace

// ---- Programs ---------------------------------------------------------------------------------

QString ProgramaUniDanfe() { return frmconfig::ProgramaUniDanfe(); }

QString ProgramaEditor() { return programaConfigurado(QStringLiteral("editor.ini"), QStringLiteral("notepad.exe")); }

QString ProgramaSuporte()
{
    if (Var.PastaPrograma.isEmpty())
        return {};
    for (const char* nome : {"Suporte.exe", "Suporte"}) {
        const QString p = settings::PathIn(Var.PastaPrograma, QString::fromLatin1(nome));
        if (fs::FileExists(p))
            return p;
    }
    return {};
}

QString EnderecoSuporte() { return QStringLiteral("https://www.nordelix.com.br/download/suporte.exe"); }

QStringList ArgsDanfe(const QString& xml, const QString& companheiro)
{
    return {QStringLiteral("a=") + xml, QStringLiteral("au=") + companheiro};
}

QStringList ArgsXml(const QString& xml) { return {QStringLiteral("a=") + xml}; }

QStringList ArgsCancelada(const QString& xml) { return {QStringLiteral("a=") + xml, QStringLiteral("cc=1")}; }

QStringList ArgsSimplificado(const QString& pasta, const QString& arquivo)
{
    return {QStringLiteral("a=") + fs::Join(pasta, arquivo), QStringLiteral("c=DANFE_SIMPL")};
}

QStringList ArgsLoteCancelada(const QString& xml)
{
    return {QStringLiteral("v=0"), QStringLiteral("cc=1"), QStringLiteral("v=1"), QStringLiteral("a=") + xml};
}

QStringList ArgsLote(const QString& xml)
{
    return {QStringLiteral("v=0"), QStringLiteral("m=1"), QStringLiteral("a=") + xml};
}

QStringList ArgsConfigurar() { return {QStringLiteral("configurar=1")}; }

bool IniciaUniDanfe(const QStringList& args)
{
    proc::StartOptions o;
    o.maximized = true;
    return proc::Start(ProgramaUniDanfe(), args, o);
}

// ---- Companion file -------------------------------------------------------------------------

QString ArquivoCompanheiro(const QString& anoMes, const QString& chave)
{
    return fs::Folder(Var.PastaAutorizados) + anoMes + QStringLiteral("/") + chave
           + QStringLiteral("-procNFedanfe.xml");
}

QStringList LinhasCompanheiro(const QString& logotipo)
{
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") << QStringLiteral("<outrasInfDANFe>");
    if (logotipo != QLatin1String("NT"))
        l << QStringLiteral("<logotipo>") + escapaXml(logotipo) + QStringLiteral("</logotipo>");
    l << QStringLiteral("<poweredby>Tarvonel Informatica (11) 3000-4500</poweredby>")
      << QStringLiteral("<poweredsite>www.nordelix.com.br</poweredsite>") << QStringLiteral("</outrasInfDANFe>");
    return l;
}

bool GravaCompanheiro(const QString& caminho, const QString& logotipo)
{
    return text::WriteFileAtomic(fs::Resolve(caminho), LinhasCompanheiro(logotipo).join(QStringLiteral("\r\n")).toUtf8()
                                                           + "\r\n");
}

// ---- Names -----------------------------------------------------------------------------------

QString CopiaSalva(const QString& pastaPdf, const QString& numero, const QString& nomeCliente)
{
    QString nome = QStringLiteral("NF_") + vb::Format(numero, QStringLiteral("################0"))
                   + QStringLiteral("_") + nomeCliente + QStringLiteral(".pdf");
    static const QString proibidos = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : nome)
        if (c.unicode() < 32 || proibidos.contains(c))
            c = u'_';
    return fs::Join(pastaPdf, nome);
}

QString NomeExportacaoPdf(const QString& serie, const QString& numero)
{
    return QStringLiteral("NFe_") + vb::Format(serie, QStringLiteral("##0")) + QStringLiteral("_")
           + vb::Format(numero, QStringLiteral("######0")) + QStringLiteral(".pdf");
}

QString NomeExportacaoXml(const QString& serie, const QString& numero)
{
    return QStringLiteral("NFe_") + vb::Format(serie, QStringLiteral("##0")) + QStringLiteral("_")
           + vb::Format(numero, QStringLiteral("############0")) + QStringLiteral(".xml");
}

// ---- Command-file monitor -------------------------------------------------------------------

std::optional<QString> ComandoDanfePdf(const QString& xml)
{
    const auto a = acbr::ArgumentoSemAspas(xml);
    if (!a)
        return std::nullopt;
    return QStringLiteral("nfe.imprimirdanfepdf(") + *a + QStringLiteral(")");
}

std::optional<QString> ComandoDanfeImpressao(const QString& xml)
{
    const auto a = acbr::ArgumentoSemAspas(xml);
    if (!a)
        return std::nullopt;
    return QStringLiteral("nfe.imprimirdanfe(") + *a + QStringLiteral(",,,,1,,,,)");
}

std::optional<QString> ComandoEventoPdf(const QString& evento, const QString& nfe, bool cancelamento)
{
    const auto e = acbr::ArgumentoSemAspas(evento);
    const auto n = acbr::ArgumentoSemAspas(nfe);
    if (!e || !n)
        return std::nullopt;
    return QStringLiteral("NFe.ImprimirEventoPDF(") + *e + QStringLiteral(",") + *n
           + (cancelamento ? QStringLiteral(",,true)") : QStringLiteral(")"));
}

QString PdfDanfeMonitor(const QString& chave) { return fs::Resolve(acbr::PastaPdf() + chave + "-nfe.pdf"); }

QString PdfEventoMonitor(const QString& tipoEvento, const QString& chave, const QString& sequencia)
{
    return fs::Resolve(acbr::PastaPdf() + tipoEvento + chave + sequencia + "-procEventoNfe.pdf");
}

std::optional<acbr::Pedido> EnviaComando(const QString& linha, QString* erro, const acbr::CanalEmail* canal,
                                        const QString& pasta)
{
    QString recusa;
    std::optional<acbr::Pedido> pedido(std::in_place, nullptr, canal, &recusa, acbr::Pedido::Arquivos::Comandos, pasta);
    if (!*pedido) {
        if (erro)
            *erro = recusa;
        return std::nullopt;
    }
    // Under the channel an answer lying there is an ended exchange's: never read as this one's.
    pedido->DescartaResposta();
    if (pedido->Respondido()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível apagar a resposta anterior do monitor");
        return std::nullopt;
    }
    if (!pedido->Envia(linha, erro))
        return std::nullopt;
    return pedido;
}

bool AguardaAteVirarMinuto(const std::function<bool()>& pronto, const std::function<bool()>& perguntar)
{
    return acbr::EsperaAteVirarMinuto(pronto, perguntar ? perguntar : std::function<bool()>([] { return false; }));
}

bool AbrePdf(const QString& caminho) { return proc::OpenDocument(caminho); }

bool AbrePdfOuAvisa(const QString& caminho)
{
    const QString completo = fs::Resolve(caminho);
    if (AbrePdf(completo))
        return true;
    // The whole path: the clerk can still open the file by hand, or tell support where it is.
    dlg::MsgBox(QStringLiteral("Erro! Não foi possível abrir o PDF ") + completo + QStringLiteral("!"),
                dlg::vbExclamation, dlg::kAtencao);
    return false;
}

}  // namespace danfe
