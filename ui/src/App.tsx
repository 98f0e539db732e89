import { useState } from 'react';
import { CreateTab } from './create/CreateTab';
import { AboutDialog } from './dialogs/AboutDialog';
import { LicensesDialog } from './dialogs/LicensesDialog';
import { MenuList } from './dialogs/MenuList';
import { SettingsDialog } from './dialogs/SettingsDialog';
import { useMenuDialogs } from './dialogs/useMenuDialogs';
import { Header } from './frame/Header';
import { KeyNotice } from './frame/KeyNotice';
import { keyNoticeFor } from './frame/keyNotice';
import { Tabs } from './frame/Tabs';
import { useFrame } from './frame/useFrame';
import { useKeyRefused } from './frame/useKeyRefused';
import { ManageDialogs } from './manage/ManageDialogs';
import { ManageTab } from './manage/ManageTab';
import { createPageStores } from './page/pageStores';
import { usePage, usePageSettings } from './page/usePage';
import { useApiKey } from './storage/useApiKey';

interface AppProps {
  /** The API key the secret store held at start ("" when none). */
  storedApiKey: string;
}

/**
 * The root view. It composes the page for the life of the page: the stores built once by
 * `createPageStores` (the runners and the log, the stored folders, the publish outcome and the
 * Manage tab's stores, with the hand-overs between the tabs wired there), the views `usePage` draws from
 * them, and the frame:
 * - `apiKey.key`: the key for every command and every blank test (already trimmed); the
 *   Settings field shows `apiKey.fieldText` and hands each change to `apiKey.change`;
 *   `apiKey.current()` tells an answer's key from the key of this moment.
 * - `page.publishRunner`, `.exportRunner`, `.annotationRunner` (each a `TaskRunner`: state,
 *   progress, log, error, logRef and the six operations) and `page.selectionLog`;
 *   `RunnerStatus` and `LogBox` draw them.
 * - `frame.openSettings()` for anything that opens Settings, `frame.closeMenu()` for the menu.
 */
export function App({ storedApiKey }: AppProps) {
  const frame = useFrame();
  const apiKey = useApiKey(storedApiKey);
  const keyRefused = useKeyRefused(apiKey.key, apiKey.current);
  const notice = keyNoticeFor(apiKey.key, keyRefused);

  const [stores] = useState(() => createPageStores({ currentKey: apiKey.current }));
  const page = usePage(stores, apiKey);
  const { manage, create } = page;
  const settings = usePageSettings(stores, frame, apiKey);
  const menu = useMenuDialogs();
  const licensesContent = menu.licenses.content;

  return (
    <main className="container">
      <Header
        menuOpen={frame.menuOpen}
        onToggleMenu={frame.toggleMenu}
        menuList={<MenuList onClose={frame.closeMenu} onSettings={frame.openSettings} onAbout={menu.openAbout} />}
      />
      <Tabs current={frame.currentTab} onSelect={frame.selectTab} />
      {notice && <KeyNotice kind={notice} onOpenSettings={frame.openSettings} />}
      {frame.currentTab === 'create' ? (
        <CreateTab cards={create.cards} />
      ) : (
        <ManageTab
          manage={manage}
          apiKey={apiKey.key}
          exportRunner={page.exportRunner}
          annotationRunner={page.annotationRunner}
          selectionLog={page.selectionLog}
          additionalExtensions={page.additionalExtensions}
        />
      )}
      {/* The open dialogs, in this order: Settings, About, Licences, the delete confirmation,
          the unlock confirmation, the conflict prompt; each draws itself in a `Modal`. */}
      {frame.settingsOpen && <SettingsDialog settings={settings} apiKey={apiKey} />}
      {menu.aboutOpen && <AboutDialog version={menu.version} onClose={menu.closeAbout} onLicenses={menu.openLicenses} />}
      {licensesContent.kind !== 'none' && <LicensesDialog content={licensesContent} onClose={menu.licenses.close} />}
      <ManageDialogs manage={manage} />
    </main>
  );
}
