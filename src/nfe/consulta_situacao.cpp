#include "nfe/consulta_situacao.h"

#include "nfe/entregas_nfe.h"
#include "nfe/frmconsitnfe.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>

namespace nfe::consulta {

QString ArquivoPedido(const QString& chave) { return Var.PastaEnvio + chave + "-ped-sit.xml"; }
QString ArquivoXml(const QString& chave) { return Var.PastaRetorno + chave + "-sit.xml"; }
QString ArquivoErro(const QString& chave) { return Var.PastaRetorno + chave + "-sit.err"; }
QString ArquivoTxt(const QString& chave) { return Var.PastaRetorno + chave + "-sit.txt"; }

QStringList LinhasPedido(const QString& chave, const QString& tpAmb, Documento doc)
{
    if (doc == Documento::Mdfe)
        return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                QStringLiteral("<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"),
                QStringLiteral("<tpAmb>") + tpAmb + QStringLiteral("</tpAmb>"),
                QStringLiteral("<xServ>CONSULTAR</xServ>"),
                QStringLiteral("<chMDFe>") + chave + QStringLiteral("</chMDFe>"),
                QStringLiteral("</consSitMDFe>")};
    if (doc == Documento::Cte)
        return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                QStringLiteral("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"),
                QStringLiteral("    <tpAmb>") + tpAmb + QStringLiteral("</tpAmb>"),
                QStringLiteral("    <xServ>CONSULTAR</xServ>"),
                QStringLiteral("    <chCTe>") + chave + QStringLiteral("</chCTe>"),
                QStringLiteral("</consSitCTe>")};
    return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
            QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"),
            QStringLiteral("<tpAmb>") + tpAmb + QStringLiteral("</tpAmb>"),
            QStringLiteral("<xServ>CONSULTAR</xServ>"),
            QStringLiteral("<chNFe>") + chave + QStringLiteral("</chNFe>"),
            QStringLiteral("</consSitNFe>")};
}

QStringList LinhasXml(const QString& caminho)
{
    static const QStringList nomes = {"cStat", "xMotivo", "dhRecbto", "nProt", "descEvento", "dhEvento", "xCorrecao"};
    // Only the start the list shows is read (the owner parses the whole answer to record it): an
    // answer that grows, or one of any size, never holds the window or its memory.
    QStringList out;
    const auto inicio = estado::LeInicioDoRelatorio(caminho);
    if (!inicio)
        return out;
    QByteArray texto = inicio->texto;
    if (inicio->cortado()) {
        // The piece the cut falls in is not shown half.
        const qsizetype ultimo = std::max(texto.lastIndexOf("><"), texto.lastIndexOf('\n'));
        texto.truncate(std::max<qsizetype>(ultimo, 0));
    }
    // The answer is UTF-8 as its declaration says; an old answer in the code page reads as it is.
    const QString utf8 = QString::fromUtf8(texto);
    const QString lido = utf8.contains(QChar::ReplacementCharacter) ? text::DecodeCp1252(texto) : utf8;
    for (const QString& linha : lido.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        for (const QString& peca : linha.split(QStringLiteral("><")))
            for (const QString& n : nomes)
                if (peca.startsWith(n)) {
                    out << peca;
                    break;
                }
    if (inicio->cortado())
        out << QStringLiteral("[... resposta cortada na tela (%1 bytes ao todo)]").arg(inicio->tamanho);
    return out;
}

QStringList LinhasErro(const QString& caminho)
{
    // Piece by piece, the empty pieces kept; a report of any size shows its start, cut, as every
    // wait shows one.
    QStringList out;
    const auto inicio = estado::LeInicioDoRelatorio(caminho);
    if (!inicio)
        return out;
    bool cortado = inicio->cortado();
    const QString lido =
        inicio->texto.contains('<') ? QString::fromUtf8(inicio->texto) : text::DecodeCp1252(inicio->texto);
    QStringList linhas = lido.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    for (const QString& linha : linhas) {
        for (const QString& peca : linha.split(u';')) {
            if (out.size() == estado::kLinhasMostradas) {
                cortado = true;
                break;
            }
            cortado = cortado || peca.size() > estado::kCaracteresMostrados;
            out << (peca.size() > estado::kCaracteresMostrados
                        ? peca.left(estado::kCaracteresMostrados) + QStringLiteral(" [...]")
                        : peca);
        }
        if (out.size() == estado::kLinhasMostradas && cortado)
            break;
    }
    if (cortado)
        out << QStringLiteral("[... resposta cortada na tela (%1 bytes ao todo)]").arg(inicio->tamanho);
    return out;
}

}  // namespace nfe::consulta

namespace nfe {

void AbreConsultaSituacao(const QString& chave, const QStringList& linhas)
{
    frmconsitnfe w;
    w.Load();
    w.txtchave->setText(chave);
    w.List1->addItems(linhas);
    dlg::ShowModal(&w);
}

}  // namespace nfe
