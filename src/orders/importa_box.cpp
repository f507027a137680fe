#include "orders/importa_box.h"

#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace pedidos {

std::optional<QString> CaminhoBox()
{
    const auto linhas = settings::Lines(Var.PastaPrograma, QStringLiteral("PathBOX.ini"));
    if (!linhas)
        return std::nullopt;
    return linhas->isEmpty() ? QString() : vb::Trim(linhas->last());
}

bool GravaCaminhoBox(const QString& caminho)
{
    return text::WriteAllLines(fs::Join(Var.PastaPrograma, QStringLiteral("PathBOX.ini")), {vb::Trim(caminho)}, true);
}

QList<ProdutoBox> LeControleBox(const QString& caminhoBanco, const QString& controle)
{
    QList<ProdutoBox> produtos;
    auto banco = db::OpenSource(vb::Trim(caminhoBanco));
    auto rs = banco->OpenRecordset(
        QStringLiteral("select cdpro, sum(qtde) as Qt from boxenvio where nrc = ? group by cdpro"), {controle});
    for (; !rs.Eof(); rs.MoveNext())
        produtos << ProdutoBox{rs["cdpro"].toString(), rs["Qt"].toDouble()};
    return produtos;
}

}  // namespace pedidos
