#include "registers/balanca.h"
#include "shell/rotinas.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace balanca {

namespace {

}  // namespace

QString SqlProdutos(Modelo m)
{
    return QStringLiteral("select * from produtos where length(trim(cdbarra)) = %1 and un in "
                          "('KG','PCC') order by dspro")
        .arg(m == Modelo::Seis ? 6 : 4);
}

std::optional<QString> Linha(const Item& item, Modelo m, Validade v, QString* motivo)
{
    auto recusa = [&](const QString& porque) -> std::optional<QString> {
        if (motivo)
            *motivo = porque;
        return std::nullopt;
    };

    QString codigo;
    if (m == Modelo::Seis) {
        codigo = item.cdbarra.trimmed();
        if (codigo.size() != 6)
            return recusa(QStringLiteral("código fora do tamanho"));
    } else {
        const QString quatro = vb::Left(item.cdbarra, 4);
        if (!rotinas::SoDigitos(quatro))
            return recusa(QStringLiteral("código não numérico"));
        codigo = vb::Format(quatro, QStringLiteral("000000"));
    }

    if (item.venda.isNull() || !item.venda.isValid() || !vb::IsNumeric(item.venda))
        return recusa(QStringLiteral("sem preço"));
    const QString preco = vb::Format(vb::CDbl(item.venda) * 100, QStringLiteral("000000"));
    if (!rotinas::SoDigitos(preco) || preco.size() != 6)
        return recusa(QStringLiteral("preço fora da faixa da balança"));

    QString validade;
    switch (v) {
    case Validade::Noventa: validade = QStringLiteral("090"); break;
    case Validade::Zero: validade = QStringLiteral("000"); break;
    case Validade::Cadastro:
        if (item.vpart.isNull() || !item.vpart.isValid() || !vb::IsNumeric(item.vpart)) {
            validade = QStringLiteral("090");
        } else {
            validade = vb::Format(item.vpart, QStringLiteral("000"));
            if (!rotinas::SoDigitos(validade) || validade.size() != 3)
                return recusa(QStringLiteral("validade acima de 999 dias ou inválida"));
        }
        break;
    }

    const QString tipo = item.un == QLatin1String("KG") ? QStringLiteral("000") : QStringLiteral("001");
    return QStringLiteral("01") + tipo + codigo + preco + validade + item.dspro;
}

Resultado Gera(const db::DatabasePtr& d, const QString& pasta, Modelo m, Validade v)
{
    Resultado r;
    auto rs = d->OpenRecordset(SqlProdutos(m));
    QStringList linhas;
    while (!rs.Eof()) {
        Item it{rs["cdbarra"].toString(), rs["dspro"].toString(), rs["un"].toString(),
                rs["venda"].value(), rs["vpart"].value()};
        QString motivo;
        if (auto l = Linha(it, m, v, &motivo))
            linhas << *l;
        else
            r.recusados << QStringLiteral("%1 - %2: %3").arg(it.cdbarra.trimmed(), it.dspro.trimmed(), motivo);
        rs.MoveNext();
    }
    rs.Close();

    text::TextWriter w;
    const QString arquivo = fs::Join(pasta, QStringLiteral("TXITENS.TXT"));
    if (!w.open(arquivo, text::OpenMode::Output, true)) {
        r.erro = w.errorText();
        return r;
    }
    for (const QString& l : linhas)
        w.Print(l);
    if (!w.Close()) {
        r.erro = w.errorText();
        return r;
    }
    r.ok = true;
    r.linhas = int(linhas.size());
    return r;
}

}  // namespace balanca
