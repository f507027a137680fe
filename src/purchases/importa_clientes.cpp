#include "purchases/importa_clientes.h"

#include "registers/importapartes.h"
#include "shell/rotinas.h"

namespace compras {

namespace {

struct Elemento {
    bool endereco;  // in enderDest, else straight in dest
    const char* nome;
    int largura;
    QString DestinatarioXml::*valor;
    bool maiusculas;
};

// The elements of the dest group and where each goes. A recipient is known by its CNPJ or
// by its CPF; a foreign one (idEstrangeiro) has neither.
constexpr Elemento kElementos[] = {
    {false, "CNPJ", 14, &DestinatarioXml::cpf, false},     {false, "CPF", 11, &DestinatarioXml::cpf, false},
    {false, "xNome", 40, &DestinatarioXml::razao, true},   {false, "xFant", 40, &DestinatarioXml::fantasia, true},
    {true, "xLgr", 40, &DestinatarioXml::rua, true},       {true, "nro", 10, &DestinatarioXml::nr, false},
    {true, "xBairro", 30, &DestinatarioXml::bairro, true}, {true, "cMun", 7, &DestinatarioXml::cmun, false},
    {true, "xMun", 40, &DestinatarioXml::cidade, true},    {true, "UF", 2, &DestinatarioXml::uf, false},
    {true, "CEP", 8, &DestinatarioXml::cep, false},        {true, "fone", 15, &DestinatarioXml::fone, false},
    {false, "IE", 18, &DestinatarioXml::rg, false},        {false, "email", 255, &DestinatarioXml::email, false},
};

}  // namespace

DestinatarioXml LeDestinatarioXml(const NotaXml& nota)
{
    DestinatarioXml d;
    const arvore::No dest = nota.info().filho("dest");
    for (const Elemento& e : kElementos) {
        const arvore::No grupo = e.endereco ? dest.filho("enderDest") : dest;
        // The last of its name, as a value given twice is read.
        arvore::No achado;
        for (arvore::No v = grupo.primeiro(); v; v = v.proximo())
            if (v.e(e.nome))
                achado = v;
        if (!achado)
            continue;
        QString v = rotinas::TiraAcentos(achado.texto()).left(e.largura).trimmed();
        d.*e.valor = e.maiusculas ? v.toUpper() : v;
    }
    d.cpf = rotinas::ValidarCpfCnpj(d.cpf).formatado;
    return d;
}

void GravaDestinatario(db::Database& tmp, const DestinatarioXml& d, const QString& arquivo)
{
    tmp.Execute(QStringLiteral("insert into Clientes (razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, "
                               "fone, cmun, email, arquivo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {d.razao, d.fantasia, d.cpf, d.rg, d.rua, d.nr, d.bairro, d.cep, d.cidade, d.uf, d.fone, d.cmun,
                 d.email, arquivo});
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
    QStringList arquivos;
    db::Recordset rs = tmp.OpenRecordset(QStringLiteral("select * from Clientes order by razao, rowid"));
    for (; !rs.Eof(); rs.MoveNext()) {
        arquivos << rs["arquivo"].toString().trimmed();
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
    // The whole list or nothing: a recipient whose municipality the one rule refuses is named with
    // its file before anything is registered.
    if (const auto f = importapartes::MunicipioRecusado(linhas, colunas)) {
        CadastroClientes r;
        const QString arquivo = arquivos.value(f->numero - 1);
        r.recusa = QStringLiteral("Erro! O destinatário da linha %1 da lista%2: %3\rCorrija o arquivo ou exclua a "
                                  "linha da lista. Nenhum cliente foi cadastrado.")
                       .arg(f->numero)
                       .arg(arquivo.isEmpty() ? QString() : QStringLiteral(" (arquivo %1)").arg(arquivo), f->motivo);
        return r;
    }
    const importapartes::Resultado g =
        importapartes::Grava(dados, QStringLiteral("C"), importapartes::Modo::Novos, linhas, {}, progresso, colunas);
    tmp.Execute(QStringLiteral("delete from Clientes where trim(coalesce(cpf, '')) <> ''"));
    return {g.incluidos, g.existentes, g.semDocumento, {}};
}

}  // namespace compras
