#include "nfe/evento_xml.h"

#include "platform/digesto_xml.h"

#include "nfe/esquema_pedido.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace nfe {

QString Elemento(const QString& tag, const QString& valor)
{
    QString v = valor;
    v.replace(u'&', QStringLiteral("&amp;"));
    v.replace(u'<', QStringLiteral("&lt;"));
    v.replace(u'>', QStringLiteral("&gt;"));
    return u'<' + tag + u'>' + v + QStringLiteral("</") + tag + u'>';
}

QString DocumentoEvento(const QString& cadastro)
{
    return text::DocumentoSemMascara(cadastro);
}

QString FusoEvento(const QString& horarioVerao)
{
    return horarioVerao == QLatin1String("0") ? QStringLiteral("-03:00") : QStringLiteral("-02:00");
}

QString DataHoraEvento(const QDate& data, const QString& hora, const QString& horarioVerao)
{
    return data.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + hora + FusoEvento(horarioVerao);
}

QStringList LinhasEvento(const EventoNfe& e)
{
    const QString cauda = QString::fromLatin1(kCaudaEvento);
    QStringList l;
    l << QString::fromLatin1(kDeclaracaoEvento)
      << QStringLiteral("<envEvento xmlns") + cauda
      << QStringLiteral("<idLote>1</idLote>")
      << QStringLiteral("<evento xmlns") + cauda
      << QStringLiteral("<infEvento Id=\"ID") + e.tpEvento + e.chave + e.sufixoId + QStringLiteral("\">")
      << Elemento(QStringLiteral("cOrgao"), e.cOrgao)
      << Elemento(QStringLiteral("tpAmb"), e.tpAmb)
      << Elemento(QStringLiteral("CNPJ"), DocumentoEvento(e.cnpj))
      << Elemento(QStringLiteral("chNFe"), e.chave)
      << Elemento(QStringLiteral("dhEvento"), e.dhEvento)
      << Elemento(QStringLiteral("tpEvento"), e.tpEvento)
      << Elemento(QStringLiteral("nSeqEvento"), e.nSeqEvento)
      << QStringLiteral("<verEvento>1.00</verEvento>")
      << QStringLiteral("<detEvento versao=\"1.00\">")
      << Elemento(QStringLiteral("descEvento"), e.descEvento);
    l << e.detalhe;
    l << QStringLiteral("</detEvento>") << QStringLiteral("</infEvento>") << QStringLiteral("</evento>")
      << QStringLiteral("</envEvento>");
    return l;
}

QByteArray BytesEvento(const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += linha.toUtf8() + "\r\n";
    return bytes;
}

QString DigestoEvento(const QByteArray& pedido)
{
    return QString::fromLatin1(digesto::DigestoElemento(pedido, "infEvento"));
}

bool GravaEvento(const QString& caminho, const QStringList& linhas, QString* erro, bool confere)
{
    const QByteArray bytes = BytesEvento(linhas);
    const QString destino = fs::Resolve(caminho);
    if (confere)
        return GravaPedido(destino, bytes, erro);
    if (text::WriteFileAtomic(destino, bytes))
        return true;
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar ") + destino;
    return false;
}

}  // namespace nfe
