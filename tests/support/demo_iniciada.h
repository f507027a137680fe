// A demo installation as --preparar-demo leaves it, with the settings loaded as the program
// loads them at start-up and the administrator logged in.
#pragma once

#include "registers/demonstracao.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <gtest/gtest.h>

inline void IniciaDemo(const QString& pasta, instalacao::Resultado& demo)
{
    Var = Variaveis{};
    demo = demonstracao::Prepara(pasta);
    ASSERT_TRUE(demo.ok) << demo.erro.toStdString();
    Var.PastaPrograma = demo.pastaPrograma;
    ASSERT_TRUE(settings::CarregaPastaDados());
    settings::CarregaConfiguracoes();
    settings::CarregaEmpresa();
    Var.ModoIntegracao = "N";
    Var.UsuarioLogado = "ADMIN";
}
