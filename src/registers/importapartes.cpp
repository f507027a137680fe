#include "registers/importapartes.h"

#include "platform/vb.h"
#include "shell/rotinas.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <variant>

namespace importapartes {

namespace {

QString ChaveCpf(const QVariant& v)
{
    // A party without CPF/CNPJ meets the parties whose cpf is empty text, as "cpf = ''" did.
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// A document as its digits: the one a file brings masked meets the one stored bare.
QString DigitosDoc(const QVariant& v)
{
    return vb::Trim(rotinas::TiraMascara(ChaveCpf(v)));
}

// The forms a document may be stored under: as the file brings it, its digits, and its digits
// masked as the register's boxes mask them; a lookup by the three still uses the cpf index.
QVariantList FormasDoc(const QVariant& v)
{
    const QString d = DigitosDoc(v);
    QString mascarado = d;
    if (d.size() == 11)
        mascarado = d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9);
    else if (d.size() == 14)
        mascarado = d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12);
    return {ChaveCpf(v), d, mascarado};
}

std::vector<Linha> LeTudo(db::Recordset& rs)
{
    std::vector<Linha> linhas;
    const int n = rs.FieldCount();
    for (; !rs.Eof(); rs.MoveNext()) {
        Linha l;
        l.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            l.push_back(rs[i].value());
        linhas.push_back(std::move(l));
    }
    return linhas;
}

}  // namespace

const QStringList& ColunasCopiadas()
{
    static const QStringList colunas = {
        QStringLiteral("nmcli"), QStringLiteral("nmfant"), QStringLiteral("CDcid"), QStringLiteral("cdUF"),
        QStringLiteral("complemento"), QStringLiteral("CDpais"), QStringLiteral("cpf"), QStringLiteral("RG"),
        QStringLiteral("rua"), QStringLiteral("nr"), QStringLiteral("bairro"), QStringLiteral("cep"),
        QStringLiteral("cidade"), QStringLiteral("uf"), QStringLiteral("fone"), QStringLiteral("contato")};
    return colunas;
}

std::vector<Linha> LeClientesOrigem(const QString& caminho, const QString& tipo, const std::optional<QString>& chave)
{
    const db::DatabasePtr origem = db::OpenSource(caminho);
    QString sql = QStringLiteral("select ") + ColunasCopiadas().join(QStringLiteral(", ")) +
                  QStringLiteral(" from clientes where tipo = ? collate nocase");
    QVariantList params{tipo};
    if (chave) {
        sql += QStringLiteral(" and cpf = ? collate nocase");
        params << *chave;
    }
    sql += QStringLiteral(" order by cpf");
    db::Recordset rs = origem->OpenRecordset(sql, params);
    return LeTudo(rs);
}

std::vector<Linha> LeFornecedoresAntigos(const QString& caminho)
{
    const db::DatabasePtr origem = db::OpenSource(caminho);
    db::Recordset rs = origem->OpenRecordset(
        QStringLiteral("select razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, fone, contato "
                       "from fornecedor order by razao"));
    std::vector<Linha> lidas = LeTudo(rs);
    std::vector<Linha> linhas;
    linhas.reserve(lidas.size());
    const QVariant vazio{QString()};
    for (const Linha& f : lidas) {
        QVariant rua = f[4];
        if (!rua.isNull() && rua.isValid())
            rua = rua.toString().left(40);
        linhas.push_back({f[0], f[1], vazio, vazio, vazio, vazio, f[2], f[3], rua, f[5], f[6], f[7], f[8], f[9],
                          f[10], f[11]});
    }
    return linhas;
}

namespace {

// The parties of the kind that a replacement takes: those of the list query when one is given.
partes::Consulta PartesDaLista(const QString& tipo, const partes::Consulta& lista)
{
    partes::Consulta c{QStringLiteral(" from clientes where tipo = ?"), {tipo}};
    if (!lista.sql.isEmpty()) {
        c.sql += QStringLiteral(" and cdcli in (select cdcli from (") + lista.sql + QStringLiteral("))");
        c.params += lista.params;
    }
    return c;
}

const QString kComNotas = QStringLiteral(" exists (select 1 from nf_dados where nf_dados.cdcli = clientes.cdcli)");

}  // namespace

Substituicao ContaSubstituicao(db::Database& banco, const QString& tipo, const partes::Consulta& lista)
{
    const partes::Consulta c = PartesDaLista(tipo, lista);
    Substituicao s;
    s.listados = banco.Scalar(QStringLiteral("select count(*)") + c.sql, c.params).toInt();
    s.comNotas = banco.Scalar(QStringLiteral("select count(*)") + c.sql + QStringLiteral(" and") + kComNotas,
                              c.params)
                     .toInt();
    return s;
}

Resultado Grava(const db::DatabasePtr& destino, const QString& tipo, Modo modo, const std::vector<Linha>& linhas,
                const std::function<bool()>& confirmaSubstituir, const std::function<void(int, int)>& progresso,
                const QStringList& colunas, const partes::Consulta& lista)
{
    Resultado r;
    const qsizetype kCpf = colunas.indexOf(QStringLiteral("cpf"));
    Q_ASSERT(kCpf >= 0);
    const bool casa = modo == Modo::Atualizar || modo == Modo::Especifico;
    const QString procura =
        QStringLiteral("select cdcli from clientes where tipo = ? and cpf in (?, ?, ?) order by nmcli, cdcli limit 1");

    // Questions are asked before the transaction, so that no lock waits on the user.
    size_t total = linhas.size();
    if (modo == Modo::Especifico) {
        QSet<QString> vistos;
        for (size_t i = 0; i < linhas.size(); ++i) {
            const QString cpf = DigitosDoc(linhas[i][kCpf]);
            const bool existe =
                vistos.contains(cpf) || destino->Scalar(procura, QVariantList{tipo} + FormasDoc(linhas[i][kCpf])).isValid();
            vistos.insert(cpf);
            if (existe && !(confirmaSubstituir && confirmaSubstituir())) {
                total = i;
                r.parado = true;
                break;
            }
        }
    }
    if (total == 0) {
        r.semLinhas = modo == Modo::Substituir;
        return r;
    }

    const QString insere = QStringLiteral("insert into clientes (tipo, ") + colunas.join(QStringLiteral(", ")) +
                           QStringLiteral(") values (?") + QStringLiteral(", ?").repeated(colunas.size()) +
                           QStringLiteral(")");
    const QString atualiza = QStringLiteral("update clientes set ") +
                             colunas.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where cdcli = ?");

    db::Transaction t(destino);
    // Parties an invoice names stay, so that no code of an invoice is left without its party
    // or reused by another; the file's row of the same document refreshes them.
    QHash<QString, QVariant> mantidos;
    // Parties of the kind outside the list, by document: the file's row of one of them updates
    // it, as Atualizar would, so that the replacement never makes a second party of a document.
    QHash<QString, QVariant> deFora;
    if (modo == Modo::Substituir) {
        const partes::Consulta listados = PartesDaLista(tipo, lista);
        if (!lista.sql.isEmpty()) {
            db::Recordset fora = destino->OpenRecordset(
                QStringLiteral("select cdcli, cpf from clientes where tipo = ? and cdcli not in (select cdcli") +
                    listados.sql + QStringLiteral(") order by nmcli, cdcli"),
                QVariantList{tipo} + listados.params);
            for (; !fora.Eof(); fora.MoveNext()) {
                const QString doc = DigitosDoc(fora["cpf"].value());
                if (!doc.isEmpty() && !deFora.contains(doc))
                    deFora.insert(doc, fora["cdcli"].value());
            }
        }
        db::Recordset rs = destino->OpenRecordset(QStringLiteral("select cdcli, cpf") + listados.sql +
                                                      QStringLiteral(" and") + kComNotas +
                                                      QStringLiteral(" order by nmcli, cdcli"),
                                                  listados.params);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString cpf = DigitosDoc(rs["cpf"].value());
            if (!mantidos.contains(cpf))
                mantidos.insert(cpf, rs["cdcli"].value());
            ++r.mantidos;
        }
        r.excluidos = destino->Execute(QStringLiteral("delete") + listados.sql + QStringLiteral(" and not") + kComNotas,
                                       listados.params);
    }
    // Any party of the document counts, whatever its kind; a row without one matches nothing.
    const QString registrado = QStringLiteral("select 1 from clientes where cpf in (?, ?, ?) limit 1");
    auto grava = [&](const Linha& l) {
        QVariantList valores(l.begin(), l.end());
        if (modo == Modo::Novos) {
            if (ChaveCpf(l[kCpf]).trimmed().isEmpty()) {
                ++r.semDocumento;
                return;
            }
            if (destino->Scalar(registrado, FormasDoc(l[kCpf])).isValid()) {
                ++r.existentes;
                return;
            }
        }
        QVariant cdcli;
        if (casa)
            cdcli = destino->Scalar(procura, QVariantList{tipo} + FormasDoc(l[kCpf]));
        else if (modo == Modo::Substituir)
            cdcli = mantidos.take(DigitosDoc(l[kCpf]));
        bool deForaDaLista = false;
        if (!cdcli.isValid()) {
            cdcli = deFora.value(DigitosDoc(l[kCpf]));
            deForaDaLista = cdcli.isValid();
        }
        if (cdcli.isValid()) {
            valores << cdcli;
            destino->Execute(atualiza, valores);
            ++r.atualizados;
            r.foraDaLista += deForaDaLista;
        } else {
            valores.prepend(tipo);
            destino->Execute(insere, valores);
            ++r.incluidos;
        }
    };
    for (size_t i = 0; i < total; ++i) {
        grava(linhas[i]);
        if (progresso)
            progresso(int(i + 1), int(total));
    }
    t.Commit();
    return r;
}

bool LinhaDeCliente(const QString& linha)
{
    return linha.startsWith(u'E');
}

namespace {

bool SoDigitos(const QString& s, int tamanho)
{
    return s.size() == tamanho && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool SiglaUf(const QString& s)
{
    return s.size() == 2 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

// One customer line as the window's save would store it, or why the save would refuse it.
std::variant<Linha, QString> ClienteDaLinha(const QString& texto)
{
    const QStringList f = texto.split(u'|');
    auto campo = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    // Accents go and blanks around go, as the save does with the typed boxes.
    auto limpo = [](const QString& v) { return vb::Trim(rotinas::TiraAcentos(v)); };

    const QString cpfLido = campo(2);
    const QString cpf = rotinas::ValidarCpfCnpj(cpfLido).formatado;
    const QString nome = limpo(campo(3).toUpper());
    QString rg = campo(4);
    if (!vb::IsNumeric(rg))
        rg.clear();
    const QString complemento = limpo(campo(5).toUpper());
    const QString rua = limpo(campo(6).toUpper());
    const QString nr = limpo(campo(7));
    const QString bairro = limpo(campo(9).toUpper());
    const QString ibge = campo(10).trimmed();
    const QString cidade = limpo(campo(11).toUpper());
    const QString uf = limpo(campo(12).toUpper());
    const QString cep = campo(13);

    if (cpf.isEmpty())
        return cpfLido.trimmed().isEmpty() ? QStringLiteral("CPF/CNPJ não informado.")
                                           : QStringLiteral("CPF/CNPJ inválido (%1).").arg(cpfLido);
    QStringList faltam;
    const std::pair<const char*, QString> obrigatorios[] = {
        {"razão social", nome}, {"rua", rua}, {"número", nr}, {"bairro", bairro}, {"cidade", cidade}, {"UF", uf}};
    for (const auto& [rotulo, valor] : obrigatorios)
        if (valor.isEmpty())
            faltam << QString::fromUtf8(rotulo);
    if (!vb::IsNumeric(cep))
        faltam << QStringLiteral("CEP");
    if (!faltam.isEmpty())
        return QStringLiteral("Dados incompletos! Falta: %1.").arg(faltam.join(QStringLiteral(", ")));
    if (!SoDigitos(ibge, 7))
        return QStringLiteral("Código IBGE do município inválido ou não informado (%1).").arg(ibge);
    if (!SiglaUf(uf))
        return QStringLiteral("UF inválida (%1).").arg(uf);

    const QVariant vazio{QString()};
    // In the order of ColunasCopiadas().
    return Linha{nome,   nome, ibge.mid(2, 5), ibge.left(2), complemento, QStringLiteral("1058"), cpf, rg, rua, nr,
                 bairro, cep,  cidade,         uf,           vazio,       vazio};
}

}  // namespace

ClientesTexto LeClientesTexto(const QStringList& linhasArquivo)
{
    ClientesTexto r;
    for (int i = 0; i < linhasArquivo.size(); ++i) {
        if (!LinhaDeCliente(linhasArquivo.at(i)))
            continue;
        auto cliente = ClienteDaLinha(linhasArquivo.at(i));
        if (auto* motivo = std::get_if<QString>(&cliente)) {
            r.linhas.clear();
            r.falha = FalhaLinha{i + 1, *motivo};
            return r;
        }
        r.linhas.push_back(std::get<Linha>(std::move(cliente)));
    }
    return r;
}

}  // namespace importapartes
