import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

// The recommended rules with the type checker's, and the hooks plug-in's whole set (the rules
// of hooks and the compiler's rules), all errors; no rule about layout, so the lint never asks
// for the tree to be reformatted.
export default defineConfig(
  {
    files: ['src/**/*.{ts,tsx}', 'vite.config.ts'],
    extends: [js.configs.recommended, tseslint.configs.recommendedTypeChecked, reactHooks.configs.flat['recommended-latest']],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      'react-hooks/exhaustive-deps': 'error',
      // Props and links declare their callbacks in method syntax (`onClose(): void`), and what
      // fills them is arrow functions or the stores' arrow-function fields, bound by
      // construction; the rule reads every pass-on of one as a loose method, and none is.
      '@typescript-eslint/unbound-method': 'off',
    },
  },
);
