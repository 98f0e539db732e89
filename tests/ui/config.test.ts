import { afterEach, describe, expect, test, vi } from 'vitest';

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

async function configWith(env: Record<string, string>) {
  for (const [name, value] of Object.entries(env)) vi.stubEnv(name, value);
  return import('../../ui/src/config');
}

describe('build-time addresses', () => {
  test('trailing slashes are removed, so that paths join with one "/"', async () => {
    const config = await configWith({
      VARAZA_SERVICE_API_URL: 'https://api.example.test//',
      VARAZA_PUBLIC_GALLERY_URL: 'https://g.example.test/',
      VARAZA_WEBSITE_URL: 'https://www.example.test/',
    });
    expect(config.serviceApiUrl).toBe('https://api.example.test');
    expect(`${config.publicGalleryUrl}/g/tok`).toBe('https://g.example.test/g/tok');
    expect(config.siteLinks.pt).toEqual({
      home: 'https://www.example.test/pt/',
      help: 'https://www.example.test/pt/ajuda.html',
    });
    expect(config.stylePreviewUrl.startsWith('https://www.example.test/')).toBe(true);
  });

  test('a blank setting falls back to the production address', async () => {
    const config = await configWith({ VARAZA_SERVICE_API_URL: '  ' });
    expect(config.serviceApiUrl).toMatch(/^https:\/\/[^/]+$/);
  });
});
