// A supplier's note of each environment of the authority read in an installation of each: in a
// production installation the door refuses a note of the homologation environment (tpAmb 2 in
// its ide or in its protocol), saying so; a homologation installation takes both. Shared by the
// tests of the capture, the imports and the mirror, which must answer alike.
#pragma once

#include "support/fora_da_assinatura.h"
#include "shell/variaveis.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace ambiente_nota {

struct Caso {
    const char* nome;
    char ide, protocolo;  // the note's tpAmb in its ide and in its protocol's infProt
    const char* instalacao;  // the installation's environment ("1" production, "2" homologation)
    QString recusa;          // the start of the refusal; "" when the note is read
};

// The authorised note autorizado with those environments in its ide (written there where it
// carries none, and the ide too where it has none) and in its protocol, signed again as its emitter would have signed it.
inline QByteArray DoAmbiente(QByteArray autorizado, char ide, char protocolo)
{
    const qsizetype infProt = autorizado.indexOf("<infProt");
    const qsizetype doProtocolo = autorizado.indexOf("<tpAmb>", infProt);
    if (infProt >= 0 && doProtocolo >= 0)
        autorizado[doProtocolo + 7] = protocolo;
    const qsizetype daNota = autorizado.indexOf("<tpAmb>");
    if (daNota >= 0 && (infProt < 0 || daNota < infProt))
        autorizado[daNota + 7] = ide;
    else if (const qsizetype grupo = autorizado.indexOf("<ide>"); grupo >= 0)
        autorizado.replace(grupo, 5, QByteArray("<ide><tpAmb>") + ide + "</tpAmb>");
    else  // a note without its identification (a mirror) gets one that says only that
        autorizado.insert(autorizado.indexOf('>', autorizado.indexOf("<infNFe")) + 1,
                          QByteArray("<ide><tpAmb>") + ide + "</tpAmb></ide>");
    return fora_da_assinatura::AssinadaDeNovo(autorizado);
}

inline QString Recusa(const char* onde)
{
    return QStringLiteral("A NF-e do arquivo foi emitida no ambiente de homologação (teste) da SEFAZ (tpAmb 2 ") +
           QString::fromUtf8(onde);
}

// Every pair of environments in each installation.
inline std::vector<Caso> Casos()
{
    return {
        {"producao_em_producao.xml", '1', '1', "1", {}},
        {"homologacao_em_producao.xml", '2', '2', "1", Recusa("na identificação da nota e no protocolo")},
        {"ide_de_homologacao_em_producao.xml", '2', '1', "1", Recusa("na identificação da nota)")},
        {"protocolo_de_homologacao_em_producao.xml", '1', '2', "1", Recusa("no protocolo de autorização)")},
        {"producao_em_homologacao.xml", '1', '1', "2", {}},
        {"homologacao_em_homologacao.xml", '2', '2', "2", {}},
    };
}

// The installation's environment for the scope, as the program loads it at its start.
class Instalacao {
public:
    explicit Instalacao(const char* ambiente) : antes_(Var.Ambiente) { Var.Ambiente = QString::fromLatin1(ambiente); }
    ~Instalacao() { Var.Ambiente = antes_; }
    Instalacao(const Instalacao&) = delete;
    Instalacao& operator=(const Instalacao&) = delete;

private:
    QString antes_;
};

}  // namespace ambiente_nota
