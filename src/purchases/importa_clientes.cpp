#include "purchases/importa_clientes.h"

#include "registers/importapartes.h"
#include "shell/rotinas.h"
#include "shell/xml_texto.h"

namespace compras {

namespace {

struct Elemento {
    const char16_t* nome;
    int largura;
    QString DestinatarioXml::*valor;
    bool maiusculas;
};

// The elements of the dest group and where each goes. A recipient is known by its CNPJ or
// by its CPF; a foreign one (idEstrangeiro) has neither.
constexpr Elemento kElementos[] = {
    {u"CNPJ", 14, &DestinatarioXml::cpf, false},     {u"CPF", 11, &DestinatarioXml::cpf, false},
    {u"xNome", 40, &DestinatarioXml::razao, true},   {u"xFant", 40, &DestinatarioXml::fantasia, true},
    {u"xLgr", 40, &DestinatarioXml::rua, true},      {u"nro", 10, &DestinatarioXml::nr, false},
    {u"xBairro", 30, &DestinatarioXml::bairro, true}, {u"cMun", 7, &DestinatarioXml::cmun, false},
    {u"xMun", 40, &DestinatarioXml::cidade, true},   {u"UF", 2, &DestinatarioXml::uf, false},
    {u"CEP", 8, &DestinatarioXml::cep, false},       {u"fone", 15, &DestinatarioXml::fone, false},
    {u"IE", 18, &DestinatarioXml::rg, false},        {u"email", 255, &DestinatarioXml::email, false},
};

}  // namespace

DestinatarioXml LeDestinatarioXml(const QStringList& pecas)
{
    DestinatarioXml d;
    bool dentro = false;
    for (const QString& peca : pecas) {
        if (xmltexto::NomeIgual(peca, u"dest"))
            dentro = true;
        if (xmltexto::NomeIgual(peca, u"/dest"))
            break;
        if (!dentro)
            continue;
        for (const Elemento& e : kElementos) {
            if (!xmltexto::NomeIgual(peca, e.nome))
                continue;
            QString v = rotinas::TiraAcentos(xmltexto::Texto(peca)).left(e.largura).trimmed();
            d.*e.valor = e.maiusculas ? v.toUpper() : v;
        }
    }
    d.cpf = rotinas::ValidarCpfCnpj(d.cpf).formatado;
    return d;
}

void GravaDestinatario(db::Database& tmp, const DestinatarioXml& d)
{
    tmp.Execute(QStringLiteral("insert into Clientes (razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, "
                               "fone, cmun, email) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {d.razao, d.fantasia, d.cpf, d.rg, d.rua, d.nr, d.bairro, d.cep, d.cidade, d.uf, d.fone, d.cmun,
                 d.email});
}

void LimpaDestinatarios(db::Database& tmp)
{
    tmp.Execute(QStringLiteral("delete from Clientes"));
}

CadastroClientes CadastraClientes(const db::DatabasePtr& dados, db::Database& tmp,
                                  const std::function<void(int, int)>& progresso)
{
    QStringList colunas = importapartes::ColunasCopiadas();
    colunas << QStringLiteral("email");
    std::vector<importapartes::Linha> linhas;
    db::Recordset rs = tmp.OpenRecordset(QStringLiteral("select * from Clientes order by razao, rowid"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cmun = rs["cmun"].toString();
        const QString vazio;
        // In the order of colunas.
        linhas.push_back({rs["razao"].toString().left(40), rs["fantasia"].toString().left(40),
                          cmun.mid(2, 10).trimmed(), cmun.left(2), vazio, QStringLiteral("1058"),
                          rs["cpf"].toString(), rs["RG"].toString(), rs["rua"].toString().left(40),
                          rs["nr"].toString(), rs["bairro"].toString().left(20), rs["cep"].toString(),
                          rs["cidade"].toString().left(30), rs["uf"].toString(), rs["fone"].toString(), vazio,
                          rs["email"].toString().trimmed()});
    }
    rs.Close();
    const importapartes::Resultado g =
        importapartes::Grava(dados, QStringLiteral("C"), importapartes::Modo::Novos, linhas, {}, progresso, colunas);
    tmp.Execute(QStringLiteral("delete from Clientes where trim(coalesce(cpf, '')) <> ''"));
    return {g.incluidos, g.existentes, g.semDocumento};
}

}  // namespace compras
