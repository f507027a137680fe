#include "orders/pedido_texto.h"

#include "invoice/impostos_item.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace pedidos {

PedidoTexto LePedidoTexto(const QString& caminho)
{
    PedidoTexto p;
    text::TextReader f;
    if (!f.open(caminho))
        return p;
    p.lido = true;
    for (int n = 1; !f.AtEnd(); ++n) {
        const QString linha = f.LineInput();
        if (linha.startsWith(u'P')) {
            p.numero = linha.mid(1, 10);
        } else if (linha.startsWith(u'C')) {
            p.cliente = linha.section(u'|', 0, 0).mid(1, 10);
        } else if (linha.startsWith(u'I')) {
            const QStringList campos = linha.split(u'|');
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
    }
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
