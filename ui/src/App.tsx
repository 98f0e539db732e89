import { useCallback } from 'react';
import { CreateTab } from './create/CreateTab';
import { useCreateTab } from './create/useCreateTab';
import { AboutDialog } from './dialogs/AboutDialog';
import { LicensesDialog } from './dialogs/LicensesDialog';
import { MenuList } from './dialogs/MenuList';
import { SettingsDialog } from './dialogs/SettingsDialog';
import { useMenuDialogs } from './dialogs/useMenuDialogs';
import { useSettingsDialog } from './dialogs/useSettingsDialog';
import { Header } from './frame/Header';
import { KeyNotice } from './frame/KeyNotice';
import { keyNoticeFor } from './frame/keyNotice';
import { Tabs } from './frame/Tabs';
import { useFrame } from './frame/useFrame';
import { useKeyRefused } from './frame/useKeyRefused';
import { translate } from './i18n';
import { ManageDialogs } from './manage/ManageDialogs';
import { ManageTab } from './manage/ManageTab';
import { useManage } from './manage/useManage';
import { useApiKey } from './storage/useApiKey';
import { useAdditionalExtensions, useLastFolders, usePublishSettings } from './storage/useStoredSettings';
import { useProgressEvents } from './tasks/useProgressEvents';
import { usePublishOutcome } from './tasks/usePublishOutcome';
import { useRunners } from './tasks/useRunners';

interface AppProps {
  /** The API key the secret store held at start ("" when none). */
  storedApiKey: string;
}

/**
 * The root view. It holds every piece of the page's state for the life of the page; each area
 * keeps its share in a hook of its own, and the cards and dialogs get what they show and do as
 * props:
 * - `apiKey.key`: the key for every command and every blank test (already trimmed); the
 *   Settings field shows `apiKey.fieldText` and hands each change to `apiKey.change`;
 *   `apiKey.current()` tells an answer's key from the key of this moment.
 * - `publishSettings.settings` / `.update(change)`: the watermark and output settings (stored
 *   after every change); `lastFolders.folders[which]` / `.remember(which, folder)`;
 *   `additionalExtensions.text` / `.change(text)`.
 * - `publishRunner`, `exportRunner`, `annotationRunner` (each a `TaskRunner`: state, progress,
 *   log, error, logRef and the six operations; `followRun` also ends a run from its command's
 *   answer) and `selectionLog`; `RunnerStatus` and `LogBox` draw them.
 * - `outcome.publishedGallery` and `outcome.interruptedPublish`, set by the publish records
 *   through `create.publishTargets`; `create.forgetInterrupted(galleryId)` for a gallery
 *   deleted in the Manage tab.
 * - `frame.openSettings()` for anything that opens Settings, `frame.closeMenu()` for the menu.
 */
export function App({ storedApiKey }: AppProps) {
  const frame = useFrame();
  const apiKey = useApiKey(storedApiKey);
  const keyRefused = useKeyRefused(apiKey.key, apiKey.current);
  const notice = keyNoticeFor(apiKey.key, keyRefused);

  const publishSettings = usePublishSettings();
  const lastFolders = useLastFolders();
  const additionalExtensions = useAdditionalExtensions();

  const { publishRunner, exportRunner, annotationRunner, selectionLog } = useRunners();
  const outcome = usePublishOutcome();

  const manage = useManage({
    apiKey,
    exportRunner,
    annotationRunner,
    selectionLog,
    lastFolders,
    additionalExtensions,
    onGalleryDeleted: (galleryId) => create.forgetInterrupted(galleryId),
  });

  const create = useCreateTab({
    apiKey: apiKey.key,
    publishRunner,
    outcome,
    settings: publishSettings.settings,
    updateSettings: publishSettings.update,
    lastFolders: lastFolders.folders,
    rememberLastFolder: lastFolders.remember,
    onPublishStarting: manage.publishStarting,
    onPublishFailed: manage.publishFailed,
    onPublished: manage.publishFinished,
  });

  useProgressEvents(
    {
      publish: create.publishTargets,
      export: manage.exportTargets,
      annotation: manage.annotationTargets,
    },
    translate,
  );

  const { remember: rememberFolder } = lastFolders;
  const settings = useSettingsDialog({
    open: frame.settingsOpen,
    onClose: frame.closeSettings,
    apiKey,
    logoFolder: lastFolders.folders.accountLogo,
    rememberLogoFolder: useCallback((folder: string) => rememberFolder('accountLogo', folder), [rememberFolder]),
  });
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
          exportRunner={exportRunner}
          annotationRunner={annotationRunner}
          selectionLog={selectionLog}
          additionalExtensions={additionalExtensions}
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
