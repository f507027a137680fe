#include "orders/pedido_texto.h"

#include "invoice/impostos_item.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"

namespace pedidos {

PedidoTexto LePedidoTexto(const QString& caminho)
{
    PedidoTexto p;
    text::TextReader f;
    if (!f.open(caminho))
        return p;
    p.lido = true;
    QString ultima;
    int nUltima = 0;
    for (int n = 1; !f.AtEnd(); ++n) {
        const QString linha = f.LineInput();
        ultima = linha;
        nUltima = n;
        if (linha.startsWith(u'P')) {
            p.numero = linha.mid(1, 10);
        } else if (linha.startsWith(u'C')) {
            p.cliente = linha.section(u'|', 0, 0).mid(1, 10);
        } else if (linha.startsWith(u'I')) {
            const QStringList campos = linha.split(u'|');
            // A number written that does not read is a typo or damage, not a missing value:
            // billed as 0 or left out, the invoice would hold another order.
            if (!p.recusa && campos.size() >= 5) {
                for (const auto& [campo, nome] : {std::pair{3, "a quantidade"}, std::pair{4, "o valor unitário"}}) {
                    const QString t = campos[campo].trimmed();
                    if (!t.isEmpty() && !vb::IsNumeric(t)) {
                        p.recusa = PedidoTexto::Recusa{n, QStringLiteral("%1 \"%2\" não é um número")
                                                              .arg(QString::fromUtf8(nome), t)};
                        break;
                    }
                }
            }
            if (campos.size() < 5 || !vb::IsNumeric(campos[3]) || !vb::IsNumeric(campos[4])) {
                p.itensIncompletos << n;
                continue;
            }
            const ItemPedidoTexto item{n, campos[0].mid(1, 15), vb::CDbl(campos[3]), vb::CDbl(campos[4])};
            // The invoice keeps the value and the total as currency amounts.
            try {
                saida::ValorMoeda(item.vrun);
                saida::ValorMoeda(item.qtde);
                saida::ValorMoeda(item.qtde * item.vrun);
            } catch (const vb::Error&) {
                if (!p.foraDoLimite)
                    p.foraDoLimite = n;
                continue;
            }
            p.itens << item;
        }
    }
    if (f.failed()) {
        p.lido = false;
        p.erroLeitura = f.errorText();
        return p;
    }
    // A blank last line lost nothing.
    if (!p.recusa && !ultima.trimmed().isEmpty() && !fiscal::TerminaEmFimDeLinha(caminho))
        p.recusa = PedidoTexto::Recusa{
            nUltima, QStringLiteral("a linha está cortada (o arquivo termina no meio dela, sem o fim de linha)")};
    return p;
}

std::optional<QString> ArquivoNaPasta(const QString& pasta, const QString& nome)
{
    if (pasta.isEmpty() || nome.isEmpty() || nome.contains(u'/') || nome.contains(u'\\') ||
        nome == QLatin1String(".") || nome == QLatin1String(".."))
        return std::nullopt;
    // A bare name can only be a file of the folder itself.
    return fs::Resolve(fs::Join(pasta, nome));
}

}  // namespace pedidos
