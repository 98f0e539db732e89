/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page's tests live in ../tests/ui, outside this folder: every package is resolved from
// this folder's node_modules, wherever the importing file is.
const manifest = JSON.parse(
  readFileSync(new URL('./package.json', import.meta.url), 'utf8'),
) as Record<'dependencies' | 'devDependencies', Record<string, string>>;
const packages = [...Object.keys(manifest.dependencies), ...Object.keys(manifest.devDependencies)];

export default defineConfig({
  plugins: [react()],
  resolve: { dedupe: packages },
  // The service addresses and the web site are build-time settings handed in by the
  // application build as VARAZA_* variables (see src/env.d.ts).
  envPrefix: 'VARAZA_',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every file is its own entry of the application's asset table: nothing is inlined
    // into the script as a data: address.
    assetsInlineLimit: 0,
  },
  // The development build of the application loads the page from here.
  server: { host: '127.0.0.1', port: 1420, strictPort: true, fs: { allow: ['..'] } },
  test: {
    environment: 'jsdom',
    dir: '../tests/ui',
    include: ['**/*.test.{ts,tsx}'],
    setupFiles: ['../tests/ui/support/setup.ts'],
    // The machine is shared with native builds: a first render can take seconds under load.
    testTimeout: 30000,
  },
});
