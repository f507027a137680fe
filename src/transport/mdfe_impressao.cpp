#include "transport/mdfe_impressao.h"

#include "nfe/danfe.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/variaveis.h"

#include <QFileInfo>

namespace mdfe {

std::optional<QString> ComandoDamdfePdf(const QString& xml)
{
    const auto a = acbr::ArgumentoSemAspas(xml);
    if (!a)
        return std::nullopt;
    return QStringLiteral("MDFe.ImprimirDAMDFePDF(") + *a + u')';
}

QString PdfDamdfeMonitor(const QString& chave) { return fs::Resolve(acbr::PastaPdf() + chave + "-mdfe.pdf"); }

bool ImprimeDamdfe(const QString& xml)
{
    if (Var.ImpressorDanfe.isEmpty() || Var.ImpressorDanfe == QLatin1String("0")) {
        if (danfe::IniciaUniDanfe(danfe::ArgsXml(xml)))
            return true;
        dlg::MsgBox(QStringLiteral("Não foi possível iniciar o UniDANFE (") + danfe::ProgramaUniDanfe() +
                        QStringLiteral(")."),
                    dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    const QString chave = QFileInfo(xml).fileName().left(44);
    const QString pdf = PdfDamdfeMonitor(chave);
    switch (danfe::PedeEAguardaPdf(ComandoDamdfePdf(xml), xml, pdf, dlg::vbExclamation)) {
    case danfe::PedidoPdf::Pronto:
        if (danfe::AbrePdf(pdf))
            return true;
        dlg::MsgBox(QStringLiteral("Não foi possível abrir o PDF ") + pdf, dlg::vbExclamation, dlg::kAtencao);
        return false;
    case danfe::PedidoPdf::Atrasado:
        dlg::MsgBox(QStringLiteral("Erro! Tente novamente!"), dlg::vbExclamation, dlg::kAtencao);
        return false;
    case danfe::PedidoPdf::Falhou:
        break;
    }
    return false;
}

}  // namespace mdfe
