import { fireEvent, render, screen } from '@testing-library/react';
import { useCallback, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AboutDialog } from '../../../ui/src/dialogs/AboutDialog';
import { LicensesDialog } from '../../../ui/src/dialogs/LicensesDialog';
import { MenuList } from '../../../ui/src/dialogs/MenuList';
import { useMenuDialogs } from '../../../ui/src/dialogs/useMenuDialogs';
import { siteLinks } from '../../../ui/src/config';
import { Header } from '../../../ui/src/frame/Header';
import { languageStorageKey, startI18n } from '../../../ui/src/i18n';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { settle } from '../support/page';
import { isolated } from '../support/isolated';

// The header's menu and the two dialogs it leads to, wired as the root view wires them.
function Harness() {
  const [menuOpen, setMenuOpen] = useState(false);
  const [settingsOpenings, setSettingsOpenings] = useState(0);
  const menu = useMenuDialogs();
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const { content } = menu.licenses;
  return (
    <>
      <Header
        menuOpen={menuOpen}
        onToggleMenu={() => setMenuOpen((open) => !open)}
        menuList={
          <MenuList
            onClose={closeMenu}
            onSettings={() => setSettingsOpenings((n) => n + 1)}
            onAbout={menu.openAbout}
          />
        }
      />
      <p>settings opened {settingsOpenings}</p>
      {menu.aboutOpen && (
        <AboutDialog
          version={menu.version}
          onClose={menu.closeAbout}
          onLicenses={menu.openLicenses}
        />
      )}
      {content.kind !== 'none' && (
        <LicensesDialog content={content} onClose={menu.licenses.close} />
      )}
    </>
  );
}

let shell: ShellStub;
let fetches: string[];
let fragmentAnswer: () => Promise<Response>;
beforeEach(() => {
  localStorage.clear();
  startI18n();
  shell = installShellStub();
  shell.on('plugin:app|version', () => '1.3.0');
  shell.on('plugin:opener|open_url', () => null);
  fetches = [];
  fragmentAnswer = () =>
    Promise.resolve(
      new Response('<p class="license-count">2 packages, 1 license type.</p>', { status: 200 }),
    );
  vi.stubGlobal('fetch', (url: string) => {
    fetches.push(url);
    return fragmentAnswer();
  });
});
afterEach(() => {
  shell.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const menuButton = () => document.querySelector('.menu-trigger') as HTMLButtonElement;
const menuList = () => screen.queryByRole('menu');
const openMenu = () => fireEvent.click(menuButton());
const item = (name: string) => screen.getByRole('menuitem', { name });
const openedUrls = () => shell.callsOf('plugin:opener|open_url').map((call) => call.args.url);

async function start(language?: string) {
  if (language) {
    localStorage.setItem(languageStorageKey, language);
    startI18n();
  }
  render(<Harness />);
  await settle();
}
async function openAbout() {
  openMenu();
  fireEvent.click(item(screen.getAllByRole('menuitem')[1]!.textContent));
  await settle();
}
async function openLicenses() {
  await openAbout();
  fireEvent.click(document.querySelector('.about-modal .linklike')!);
  await settle();
}

describe('the menu', () => {
  it('lists Settings, About and Help, marked for assistive technology', async () => {
    await start();
    expect(menuButton().getAttribute('aria-expanded')).toBe('false');
    openMenu();
    expect(menuButton().getAttribute('aria-haspopup')).toBe('menu');
    expect(menuButton().getAttribute('aria-expanded')).toBe('true');
    expect(screen.getAllByRole('menuitem').map((node) => node.textContent)).toEqual([
      'Settings',
      'About',
      'Help',
    ]);
  });

  it.each([
    ['Settings', () => expect(screen.getByText('settings opened 1')).toBeTruthy()],
    ['About', () => expect(screen.getByRole('heading', { name: 'About Varaza' })).toBeTruthy()],
    ['Help', () => expect(openedUrls()).toEqual([siteLinks.en.help])],
  ])('%s closes the menu, then does its work', async (name, check) => {
    await start();
    openMenu();
    fireEvent.click(item(name));
    expect(menuList()).toBeNull();
    check();
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' }), true],
    ['another key', () => fireEvent.keyDown(window, { key: 'a' }), false],
    ['a press outside the menu', () => fireEvent.mouseDown(document.body), true],
    ['a press on an item', () => fireEvent.mouseDown(item('About')), false],
  ])('%s closes it: %s', async (_what, press, closes) => {
    await start();
    openMenu();
    press();
    expect(menuList() === null).toBe(closes);
  });

  it('closes through the click of the menu button, which does not open it again', async () => {
    await start();
    openMenu();
    fireEvent.mouseDown(menuButton());
    fireEvent.click(menuButton());
    expect(menuList()).toBeNull();
    expect(menuButton().getAttribute('aria-expanded')).toBe('false');
  });
});

describe('the web site pages follow the base language of the UI', () => {
  it.each([
    ['fr', '/fr/aide.html', '/fr/'],
    ['fr-FR', '/fr/aide.html', '/fr/'],
    ['pt', '/pt/ajuda.html', '/pt/'],
    ['es-MX', '/es/ayuda.html', '/es/'],
    ['de', '/en/help.html', '/en/'],
  ])('%s: Help opens %s, Website %s', async (language, help, home) => {
    await start(language);
    openMenu();
    fireEvent.click(screen.getAllByRole('menuitem')[2]!);
    await openAbout();
    fireEvent.click(document.querySelector('.about-link a')!);
    expect(openedUrls().map((url) => new URL(String(url)).pathname)).toEqual([help, home]);
  });

  it('hands the address to the opener without leaving the page, and shows nothing when it fails', async () => {
    shell.on('plugin:opener|open_url', () => {
      throw new Refusal('no browser');
    });
    await start();
    await openAbout();
    const link = document.querySelector('.about-link a') as HTMLAnchorElement;
    expect(link.getAttribute('href')).toBe(siteLinks.en.home);
    expect(fireEvent.click(link)).toBe(false);
    await settle();
    expect(screen.getByRole('heading', { name: 'About Varaza' })).toBeTruthy();
  });
});

describe('the About dialog', () => {
  it('shows "…" for the version until it answers, then the version, with the commit', async () => {
    const version = deferred<string>();
    shell.on('plugin:app|version', () => version.promise);
    await start();
    await openAbout();
    expect(screen.getByText(`Version ${isolated('…')} (${isolated('4880903')})`)).toBeTruthy();
    version.resolve('1.3.0');
    await settle();
    expect(screen.getByText(`Version ${isolated('1.3.0')} (${isolated('4880903')})`)).toBeTruthy();
    expect(shell.callsOf('plugin:app|version')).toHaveLength(1);
  });

  it('keeps "…" when the version call fails', async () => {
    shell.on('plugin:app|version', () => {
      throw new Refusal('refused');
    });
    await start();
    await openAbout();
    expect(screen.getByText(`Version ${isolated('…')} (${isolated('4880903')})`)).toBeTruthy();
  });

  it('shows the icon, our copyright line and the two links', async () => {
    await start();
    await openAbout();
    const icon = document.querySelector('.about-modal img.about-icon') as HTMLImageElement;
    expect(icon.getAttribute('alt')).toBe('');
    expect(document.querySelector('.about-copyright')?.textContent).toMatch(/Varaza/);
    expect(screen.getByRole('link', { name: 'Website' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Licenses' }).className).toBe('linklike');
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the close cross', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['a click on the overlay', () => fireEvent.click(document.querySelector('.modal-overlay')!)],
  ])('closes by %s', async (_how, close) => {
    await start();
    await openAbout();
    close();
    expect(document.querySelector('.about-modal')).toBeNull();
  });
});

describe('the Licences dialog', () => {
  it('closes About, shows loading, then the fragment as markup; closing does not bring About back', async () => {
    const answer = deferred<Response>();
    fragmentAnswer = () => answer.promise;
    await start();
    await openLicenses();
    expect(document.querySelector('.about-modal')).toBeNull();
    expect(screen.getByText('Loading licenses…').className).toBe('hint');
    expect(fetches).toEqual(['/licenses-block.html']);
    answer.resolve(new Response('<p class="license-count">2 packages, 1 license type.</p>'));
    await settle();
    expect(document.querySelector('.licenses-body .license-count')?.textContent).toBe(
      '2 packages, 1 license type.',
    );
    expect(screen.queryByText('Loading licenses…')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(document.querySelector('.licenses-modal')).toBeNull();
    expect(document.querySelector('.about-modal')).toBeNull();
  });

  it.each([
    ['an answer 404', () => Promise.resolve(new Response('missing', { status: 404 })), 'HTTP 404'],
    ['a failed request', () => Promise.reject(new TypeError('Load failed')), 'Load failed'],
  ])('shows the failure after %s and writes it to the console', async (_what, answer, message) => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    fragmentAnswer = answer;
    await start();
    await openLicenses();
    expect(screen.getByText('Could not load the license list.').className).toBe('error');
    expect(document.querySelector('.license-count')).toBeNull();
    expect(console).toHaveBeenCalledWith(
      'failed to load bundled licenses',
      expect.objectContaining({ message }),
    );
  });

  it('fetches again at every opening after a closing', async () => {
    await start();
    await openLicenses();
    fireEvent.click(document.querySelector('.modal-overlay')!);
    await openLicenses();
    expect(fetches).toEqual(['/licenses-block.html', '/licenses-block.html']);
  });

  it('stays open on Escape', async () => {
    await start();
    await openLicenses();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('.licenses-modal')).not.toBeNull();
  });

  it('drops an answer that arrives after its opening was closed', async () => {
    const late = deferred<Response>();
    fragmentAnswer = () => late.promise;
    await start();
    await openLicenses();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    late.resolve(new Response('<p class="license-count">late</p>'));
    await settle();
    expect(document.querySelector('.licenses-modal')).toBeNull();
  });

  it('holds our own notice and the headings above the list', async () => {
    await start();
    await openLicenses();
    const headings = [...document.querySelectorAll('.licenses-body > h3')].map(
      (h) => h.textContent,
    );
    expect(headings).toEqual(['Varaza', 'Third-Party Licenses']);
    expect(document.querySelectorAll('.licenses-body > p').length).toBeGreaterThan(2);
  });
});
