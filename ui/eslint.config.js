import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig } from 'eslint/config';
import prettier from 'eslint-config-prettier';
import tseslint from 'typescript-eslint';

// The recommended rules with the type checker's, and the hooks plug-in's whole set (the rules
// of hooks and the compiler's rules), all errors. Layout is Prettier's (`npm run format`): the
// last entry turns off every rule that could disagree with it. The page's tests live outside
// this folder (../tests/ui), so `npm run lint` runs from the repository's root with this file
// named: the paths below are from there. The tests have no tsconfig of their own; this
// folder's takes them in.
export default defineConfig(
  {
    files: ['ui/src/**/*.{ts,tsx}', 'ui/vite.config.ts', 'tests/ui/**/*.{ts,tsx}'],
    extends: [
      js.configs.recommended,
      tseslint.configs.recommendedTypeChecked,
      reactHooks.configs.flat['recommended-latest'],
    ],
    languageOptions: {
      parserOptions: { project: './tsconfig.json', tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      'react-hooks/exhaustive-deps': 'error',
      // Props and links declare their callbacks in method syntax (`onClose(): void`), and what
      // fills them is arrow functions or the stores' arrow-function fields, bound by
      // construction; the rule reads every pass-on of one as a loose method, and none is.
      '@typescript-eslint/unbound-method': 'off',
    },
  },
  {
    files: ['tests/ui/**/*.{ts,tsx}'],
    rules: {
      // The native side fails a call with a text or an error record, never an Error object, and
      // the tests hand the page's code exactly those: a rejection with a plain value is the
      // case under test there, not a slip.
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
    },
  },
  prettier,
);
