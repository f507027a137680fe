#include "invoice/saida_quadro.h"
#include "invoice/chave_acesso.h"
#include "shell/rotinas.h"

#include "platform/vb.h"

namespace saida {

MensagemNota DivideMensagem(const QString& texto)
{
    MensagemNota m;
    m.msg1 = texto.mid(0, 200);
    m.msg2 = texto.mid(200, 200);
    m.msg3 = texto.mid(400, 200);
    m.msg4 = texto.mid(600);
    return m;
}

QString MensagemRecusada(const QString& texto)
{
    const int tamanho = int(vb::Trim(texto).size());
    if (tamanho <= kMaximoMensagem)
        return {};
    return QStringLiteral("A mensagem da nota tem %1 caracteres: a NF-e leva no máximo %2 nas informações "
                          "complementares. Encurte a mensagem.")
        .arg(tamanho)
        .arg(kMaximoMensagem);
}

QString JuntaMensagem(const QVariant& m1, const QVariant& m2, const QVariant& m3, const QVariant& m4)
{
    // The parts are cut at fixed places, so a blank at a part's end or start is a blank of the
    // message itself (between two words when the cut fell there): only the whole is trimmed.
    QString r;
    for (const QVariant& v : {m1, m2, m3, m4})
        if (v.isValid() && !v.isNull())
            r += v.toString();
    return vb::Trim(r);
}

QString LinhaLista40(const QString& nome, const QString& codigo)
{
    return nome.left(40).leftJustified(40, QLatin1Char(' ')) + QLatin1Char('|') + codigo;
}

QString CodigoDaLinha(const QString& linha)
{
    const int p = linha.indexOf(QLatin1Char('|'));
    return p < 0 ? QString() : vb::Trim(linha.mid(p + 1));
}

int EntradaPorCodigo(const QStringList& entradas, const QString& codigo)
{
    if (codigo.isEmpty())
        return -1;
    for (int i = 0; i < entradas.size(); ++i)
        if (entradas[i].startsWith(codigo.left(1)))
            return i;
    return -1;
}

Parcelamento MontaParcelas(const QString& prazo, const QString& numero, const QDate& emissao,
                           double valor)
{
    Parcelamento r;
    const QString dias = prazo.mid(4);
    if (dias.isEmpty() || dias.startsWith(QLatin1Char('X'), Qt::CaseInsensitive))
        return r;
    QList<int> prazos;
    for (const QString& parte : dias.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int d = vb::Trim(parte).toInt(&ok);
        if (!ok || d < 0) {
            r.ok = false;
            return r;
        }
        prazos << d;
    }
    if (prazos.isEmpty())
        return r;
    // Cents, so that the instalments add up to the amount exactly.
    const qint64 total = qint64(vb::RoundHalfUp(valor * 100, 0));
    const qint64 cada = total / prazos.size();
    for (int i = 0; i < prazos.size(); ++i) {
        Parcela p;
        p.fatnr = numero + QChar(QLatin1Char('A').unicode() + (i % 26));
        p.dtv = emissao.addDays(prazos[i]);
        const qint64 centavos = i == prazos.size() - 1 ? total - cada * (prazos.size() - 1) : cada;
        p.valor = double(centavos) / 100.0;
        r.parcelas << p;
    }
    return r;
}

QString HoraGravada(const QString& txthr)
{
    const auto h = vb::HoraDigitada(txthr);
    return h ? h->toString(QStringLiteral("HH:mm:ss")) : QString();
}

bool ChaveConfere(const QString& chave, const QString& serie, const QString& numero,
                  const QDate& emissao)
{
    const QString c = vb::Trim(chave);
    if (!saida::FormaChaveAcesso(c))
        return false;
    bool okS = false, okN = false;
    const qlonglong s = serie.trimmed().toLongLong(&okS);
    const qlonglong n = numero.trimmed().toLongLong(&okN);
    if (!okS || !okN)
        return false;
    if (c.mid(22, 3) != QString::number(s).rightJustified(3, QLatin1Char('0')))
        return false;
    if (c.mid(25, 9) != QString::number(n).rightJustified(9, QLatin1Char('0')))
        return false;
    if (emissao.isValid() && c.mid(2, 4) != emissao.toString(QStringLiteral("yyMM")))
        return false;
    return true;
}

double ValorTexto(const QString& texto)
{
    return vb::NumeroDigitado(texto).value_or(0.0);
}

}  // namespace saida
