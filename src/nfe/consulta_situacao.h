// The NF-e status query by access key without its window: the request, the names of its
// answers, and the lines the window lists from them.
#pragma once

#include <QString>
#include <QStringList>

namespace nfe::consulta {

QString ArquivoPedido(const QString& chave);  // PastaEnvio K-ped-sit.xml
QString ArquivoXml(const QString& chave);     // PastaRetorno K-sit.xml
QString ArquivoErro(const QString& chave);    // PastaRetorno K-sit.err
QString ArquivoTxt(const QString& chave);     // PastaRetorno K-sit.txt

// The document a key is queried as.
enum class Documento { Nfe, Mdfe, Cte };

// The six lines of the consSitNFe 4.00 request (consSitMDFe 3.00 for a cargo manifest,
// consSitCTe 4.00 for a transport document).
QStringList LinhasPedido(const QString& chave, const QString& tpAmb, Documento doc = Documento::Nfe);

// The XML answer: every piece between "><" that begins with cStat, xMotivo, dhRecbto, nProt,
// descEvento, dhEvento or xCorrecao, in document order.
QStringList LinhasXml(const QString& caminho);
// The error answer: each line split at ";", one list line per piece.
QStringList LinhasErro(const QString& caminho);

}  // namespace nfe::consulta

class frmconsitnfe;

namespace nfe {
// Opens the status query window modally with the key and the notice lines preset.
void AbreConsultaSituacao(const QString& chave, const QStringList& linhas = {});
}  // namespace nfe
