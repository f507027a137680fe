#include "fiscalfiles/sintegra.h"

#include "fiscalfiles/efd_registro.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

namespace sintegra {

namespace {

QString DataSintegra(const QDate& d)
{
    return Ajusta(d.toString(QStringLiteral("yyyyMMdd")), 8);
}

double ValorSintegra(const QVariant& v)
{
    bool ok = false;
    const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
    return ok ? d : 0.0;
}

// The state registration as the fiscal files write it (efd::Inscricao); ISENTO as written.
QString IeSintegra(const QString& ie, const QString& uf)
{
    const QString d = efd::Inscricao(ie, uf);
    return Ajusta(d.isEmpty() ? vb::Trim(ie).toUpper() : d, 14);
}

}  // namespace

QString Ajusta(const QString& texto, int n)
{
    return texto.leftJustified(n, u' ', true);
}

QString Digitos(const QVariant& valor, int n, int decimais)
{
    double escala = 1;
    for (int k = 0; k < decimais; ++k)
        escala *= 10;
    const double inteiro = vb::RoundHalfUp(ValorSintegra(valor) * escala, 0);
    return Ajusta(vb::Format(QVariant(inteiro), QString(n, u'0')), n);
}

QString Cnpj14(const QString& cnpj)
{
    return efd::Digitos(cnpj).rightJustified(14, u'0', true);
}

QString UltimosDigitos(const QString& texto, int n)
{
    return efd::Digitos(texto).right(n);
}

QString NumeroSintegra(const QString& texto, int n)
{
    return UltimosDigitos(texto, n).rightJustified(n, u'0');
}

QString FoneContato(const QString& fone)
{
    return UltimosDigitos(fone, 12).isEmpty() ? QString() : NumeroSintegra(fone, 12);
}

std::optional<QString> ConfereContato(const QString& nome, const QString& fone)
{
    const QString titulo = QStringLiteral("--- ERRO --- DADOS INCOMPLETOS!\r\n");
    if (nome.trimmed().isEmpty())
        return titulo + QStringLiteral("Informe o nome do \"Responsável\".");
    // Only digits: a mask typed in the box would be cut at its width and leave another number.
    const QString f = fone.trimmed();
    if (!rotinas::SoDigitos(f, 12) || f.count(u'0') == 12)
        return titulo + QStringLiteral("O \"Fone\" do responsável tem 12 dígitos, só números: o DDD e o número, "
                                       "com zeros à esquerda (ex.: 001133334444).");
    return std::nullopt;
}

QStringList CamposSemValor(const Informante& i)
{
    QStringList faltam;
    const std::pair<const char*, QString> campos[] = {
        {"Cnpj", efd::Digitos(i.cnpj)},   {"Razão Social", vb::Trim(i.nome)}, {"Inscr.Estadual", vb::Trim(i.ie)},
        {"UF", vb::Trim(i.uf)},           {"Cod.Municipio", vb::Trim(i.municipio)},
        {"Endereço", vb::Trim(i.rua)},    {"Cep", efd::Digitos(i.cep)},
    };
    for (const auto& [rotulo, valor] : campos)
        if (valor.isEmpty())
            faltam << QString::fromUtf8(rotulo);
    return faltam;
}

std::optional<double> EmEstoque(const estoquedata::EstoqueNaData& naData, const QVariant& cdbarra, const QVariant& qtde)
{
    const QVariant q = naData.quantidade(cdbarra.toString(), qtde);
    if (q.isNull() || !q.isValid() || !(q.toDouble() > 0))
        return std::nullopt;
    return q.toDouble();
}

QStringList ProdutosIncompletos(db::Database& dados, const QDate& dia)
{
    QStringList r;
    const estoquedata::EstoqueNaData naData(dados, dia);
    db::Recordset rs = dados.OpenRecordset(QStringLiteral("select cdbarra, dspro, qtde from produtos where "
                                                          "(trim(coalesce(cdbarra, '')) = '' or "
                                                          "trim(coalesce(dspro, '')) = '') order by dspro"));
    for (; !rs.Eof(); rs.MoveNext()) {
        if (!EmEstoque(naData, rs["cdbarra"].value(), rs["qtde"].value()))
            continue;
        const QString codigo = vb::Trim(rs["cdbarra"].toString()), descricao = vb::Trim(rs["dspro"].toString());
        r << (codigo.isEmpty() ? QStringLiteral("sem código: ") + descricao
                               : codigo + QStringLiteral(" (sem descrição)"));
    }
    return r;
}

QString Registro10(const Informante& i)
{
    // The fax field holds ten digits: area code and number.
    return QStringLiteral("10") + Cnpj14(i.cnpj) + IeSintegra(i.ie, i.uf) + Ajusta(i.nome, 35) + Ajusta(i.municipio, 30) +
           Ajusta(i.uf, 2) + NumeroSintegra(i.fone, 10) + DataSintegra(i.inicio) + DataSintegra(i.fim) +
           QStringLiteral("331");
}

QString Registro11(const Informante& i)
{
    // Number, postal code and phone are numeric fields: their digits ("S/N" gives zeros, the
    // postal code loses its hyphen).
    return QStringLiteral("11") + Ajusta(i.rua, 34) + NumeroSintegra(i.nr, 5) + Ajusta(i.complemento, 22) +
           Ajusta(i.bairro, 15) + NumeroSintegra(i.cep, 8) + Ajusta(i.contato.toUpper(), 28) +
           NumeroSintegra(i.foneContato, 12);
}

QString Registro74(const Produto& p, const Informante& i)
{
    const double qtde = ValorSintegra(p.qtde);
    const double custo = ValorSintegra(p.custo);
    // Without a cost the stock is valued at one per unit: the record wants a positive value.
    const double valor = qtde * custo > 0 ? qtde * custo : qtde;
    return QStringLiteral("74") + DataSintegra(i.fim) + Ajusta(p.cdbarra.toString().trimmed(), 14) +
           Digitos(qtde, 13, 3) + Digitos(valor, 13, 2) + QStringLiteral("1") + Cnpj14(i.cnpj) + QString(14, u' ') +
           Ajusta(i.uf.left(2), 2) + QString(45, u' ');
}

QString Registro75(const Produto& p, const Informante& i)
{
    QString un = Ajusta(rotinas::TiraAcentos(p.un.toString().trimmed()), 6);
    if (un.trimmed().isEmpty())
        un = Ajusta(QStringLiteral("PC"), 6);
    return QStringLiteral("75") + DataSintegra(i.inicio) + DataSintegra(i.fim) +
           Ajusta(p.cdbarra.toString().trimmed(), 14) + Ajusta(p.ncm.toString(), 8) +
           Ajusta(rotinas::TiraAcentos(p.dspro.toString().trimmed()), 53) + un + Digitos(p.ipi, 5, 2) +
           Digitos(p.Icms, 4, 2) + QStringLiteral("00000") + QString(13, u'0');
}

QString Registro90(const Informante& i, int registros74, int registros75, int total)
{
    const auto conta = [](int n) { return QString::number(n).rightJustified(8, u'0', true); };
    const QString inicio = QStringLiteral("90") + Cnpj14(i.cnpj) + IeSintegra(i.ie, i.uf) + QStringLiteral("74") +
                           conta(registros74) + QStringLiteral("75") + conta(registros75) + QStringLiteral("99") +
                           conta(total);
    return inicio + QString(qMax(0, 125 - int(inicio.trimmed().size())), u' ') + QStringLiteral("1");
}

QString NomeArquivo(const QString& cnpj, const QDate& inicio, const QDateTime& carimbo)
{
    QString nome = efd::Digitos(cnpj) + u'_' + inicio.toString(QStringLiteral("MMyyyy"));
    if (carimbo.isValid())
        nome += u'_' + carimbo.toString(QStringLiteral("yyyyMMddHHmmss"));
    return nome + QStringLiteral(".txt");
}

}  // namespace sintegra
